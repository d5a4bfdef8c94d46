// Timed routines on scaled and real time, with a frozen clock, cancellation and nesting.
#include "TestComponents.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace engine;
using namespace coretest;

namespace {

// Registers the test types before the fixture's members make objects with them.
struct Registered {
    Registered() { registerTestTypes(); }
};

// Members are initialised in the order they are declared, and the last two already create an
// object and a component. Moving registered below them would add a Recorder before its type is
// registered.
class RoutineTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
    }
    Registered registered;
    World world;
    Object* obj = world.createObject("Typist");
    Recorder* owner = obj->addComponent<Recorder>();
};

// Logs 1 at once, 2 after the scaled wait and 3 after the real one, so the log's length tells how
// far the routine got. The log is held by reference and must outlive the routine; the two
// durations are copied into it.
Routine countAfter(std::vector<int>& log, float scaled, float real) {
    log.push_back(1);
    co_await wait(scaled);
    log.push_back(2);
    co_await waitReal(real);
    log.push_back(3);
}

TEST_F(RoutineTest, ScaledWaitsStandStillAtTimeScaleZeroAndRealWaitsDoNot) {
    std::vector<int> log;
    world.time().setTimeScale(0);
    Recorder* o = owner;
    std::vector<int> realLog;
    // The vector is passed as a parameter and not captured. The lambda object dies at the end of
    // this statement, and a coroutine that resumed later would read its captures from a dead
    // object.
    o->start([](std::vector<int>& l) -> Routine {
        co_await waitReal(0.5f);
        l.push_back(7);
    }(realLog));
    o->start(countAfter(log, 0.5f, 0.5f));
    EXPECT_EQ(log, std::vector<int>{1});  // ran at once up to its first wait
    frames(120);
    EXPECT_EQ(log, std::vector<int>{1});   // frozen clock
    EXPECT_EQ(realLog, std::vector<int>{7});  // real time went on
    world.time().setTimeScale(1);
    // 29 frames make 0.483 s, just short of the 0.5 s wait. The frozen frames before them counted
    // for nothing.
    frames(29);
    EXPECT_EQ(log.size(), 1u);
    frames(1);  // 30 frames = 0.5 s
    EXPECT_EQ(log.size(), 2u);
    // The routine is now in its real-time wait, so freezing the clock again must not hold it: 30
    // frames finish the 0.5 s.
    world.time().setTimeScale(0);
    frames(30);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(RoutineTest, DeactivatingTheObjectCancelsRoutinesAndReactivatingDoesNotResume) {
    std::vector<int> log;
    owner->start(countAfter(log, 0.1f, 0.0f));
    obj->setActive(false);
    EXPECT_EQ(owner->routineCount(), 0);
    obj->setActive(true);
    // Half a second is far beyond the 0.1 s wait, so a routine that had survived or resumed would
    // have logged 2 by now.
    frames(30);
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(RoutineTest, DisablingTheBehaviourKeepsRoutinesRunning) {
    std::vector<int> log;
    owner->start(countAfter(log, 0.1f, 0.0f));
    // Unlike deactivating the object, this stops the behaviour's frame hook but not its routines.
    // Ten frames cover the 0.1 s wait, about six frames, and the zero-length real wait after it.
    owner->setEnabled(false);
    frames(10);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(RoutineTest, StopByHandleAndDelayedCalls) {
    std::vector<int> log;
    RoutineHandle h = owner->start(countAfter(log, 0.2f, 0));
    int calls = 0;
    RoutineHandle call = owner->invoke(0.3f, [&] { ++calls; });
    // Adds 100 so that a cancelled call that still ran could not be mistaken for the valid one.
    RoutineHandle cancelled = owner->invoke(0.3f, [&] { calls += 100; });
    owner->stop(cancelled);
    EXPECT_TRUE(owner->running(h));
    owner->stop(h);
    EXPECT_FALSE(owner->running(h));
    // 0.3 s is 18 frames. After 17 nothing may have run; the two after that leave one frame of
    // slack for rounding.
    frames(17);
    EXPECT_EQ(calls, 0);
    frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(owner->running(call));
    EXPECT_EQ(log, std::vector<int>{1});
}

Routine child(std::vector<int>& log) {
    co_await nextFrame();
    log.push_back(10);
    co_await nextFrame();
    log.push_back(11);
}

Routine parent(std::vector<int>& log) {
    // Awaiting a routine runs it to its end before going on. The parent resumes in the frame the
    // child finishes, so 11 and 12 appear together in the second frame.
    co_await child(log);
    log.push_back(12);
    co_await waitUntil([&log] { return log.size() >= 5; });
    log.push_back(13);
}

TEST_F(RoutineTest, NestedRoutinesAndConditions) {
    std::vector<int> log;
    owner->start(parent(log));
    frames(1);
    EXPECT_EQ(log, (std::vector<int>{10}));
    frames(1);
    EXPECT_EQ(log, (std::vector<int>{10, 11, 12}));
    frames(3);
    EXPECT_EQ(log.size(), 3u);
    // The condition needs five entries and there are three. It is tested again as frames pass, so
    // the two pushed here let the parent log 13 in the next frame.
    log.push_back(99);
    log.push_back(98);
    frames(1);
    EXPECT_EQ(log.back(), 13);
}

TEST_F(RoutineTest, WaitForAnotherRoutine) {
    std::vector<int> a, b;
    RoutineHandle first = owner->start(countAfter(a, 0.1f, 0.1f));
    owner->start([](RoutineHandle other, std::vector<int>& l) -> Routine {
        co_await waitFor(other);
        l.push_back(1);
    }(first, b));
    // The first routine needs about 12 frames, six scaled and then six real, so after 6 the
    // waiting one must still be held. After 16 both are done.
    frames(6);
    EXPECT_TRUE(b.empty());
    frames(10);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 1u);
}

TEST_F(RoutineTest, PhysicsStepsFollowScaledTime) {
    struct Stepper : Behaviour {
        int steps = 0;
        void physicsStep() override { ++steps; }
    };
    TypeRegistry::add<Stepper>("Stepper");
    auto* s = obj->addComponent<Stepper>();
    frames(60);  // one second: 50 steps of 0.02 s
    // One second divided by 0.02 s gives 50 steps over 60 frames, so some frames run no step at
    // all. The tolerance of 1 allows for rounding in the summed time.
    EXPECT_NEAR(s->steps, 50, 1);
    int before = s->steps;
    world.time().setTimeScale(0);
    frames(60);
    EXPECT_EQ(s->steps, before);
}

TEST_F(RoutineTest, SameSeedSameNumbers) {
    Random a(7), b(7), c(8);
    float x = a.value(), y = b.value();
    EXPECT_EQ(x, y);
    EXPECT_EQ(a.range(0, 100), b.range(0, 100));
    EXPECT_NE(c.value(), x);
}

// A seed must pin a run on every platform, so the first numbers of a seeded stream are fixed here:
// a change of standard library, or of our mapping from bits to ranges, shows up as a failure.
TEST_F(RoutineTest, SeededStreamIsPinned) {
    // The expected numbers hold for this exact sequence of calls on one generator: three floats,
    // five integers, one float. Inserting or reordering a call shifts those that follow.
    Random r(7);
    EXPECT_FLOAT_EQ(r.value(), 0.754385293f);
    EXPECT_FLOAT_EQ(r.value(), 0.949301183f);
    EXPECT_FLOAT_EQ(r.value(), 0.117414236f);
    for (int expected : {46, 21, 28, 9, 18}) EXPECT_EQ(r.range(0, 100), expected);
    EXPECT_FLOAT_EQ(r.range(-5.0f, 5.0f), -2.42841959f);
}

TEST_F(RoutineTest, RangesStayInsideAndCoverTheirValues) {
    Random r(11);
    std::array<int, 7> seen{};
    for (int i = 0; i < 7000; ++i) {
        const int v = r.range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // The upper bound is excluded, so -3 to 3 gives seven values and adding 3 maps them to
        // indexes 0 to 6. 7000 draws over seven values make 1000 expected for each.
        ++seen[static_cast<size_t>(v + 3)];
        const float f = r.range(2.0f, 2.5f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LT(f, 2.5f);
    }
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);  // no value favoured
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(3.0f, 1.0f), 3.0f);
    // The widest integer range does not overflow.
    const int wide = r.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

}  // namespace
