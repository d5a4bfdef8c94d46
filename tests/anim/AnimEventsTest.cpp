/*
 * Drives an AnimatorState through locomotion.json and checks which events it reports, how often
 * and in what order. SetUp attaches the controller and a callback that appends to the recorder;
 * each test then picks a state or blend value, evaluates in chosen steps and reads the recorder.
 * The same crossings are tried with coarse, tiny and multi-loop steps, because the number of
 * events must not depend on the frame size.
 */
#include "AnimTestData.h"
#include "engine/anim/AnimatorState.h"

#include <map>

using namespace engine;
using animtest::loadFixture;

namespace {

struct Recorder {
    std::vector<std::pair<std::string, EventArg>> calls;
    int count(const std::string& op) const {
        int n = 0;
        for (const auto& c : calls) n += c.first == op;
        return n;
    }
};

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = loadFixture("locomotion.json");
        ASSERT_TRUE(ctrl);
        a.setController(ctrl);
        a.setEventCallback([this](const std::string& op, const EventArg& arg) { rec.calls.emplace_back(op, arg); });
    }
    std::shared_ptr<const AnimatorController> ctrl;
    AnimatorState a;
    Recorder rec;
};

TEST_F(Events, EachEventFiresOncePerLoopInOrder) {
    a.play("Walk");  // clip events FootStep 0.25 (1), 0.75 (2); state event Halfway at 0.5
    // Twenty steps of 0.1 cover two loops, so two footsteps and one Halfway per loop give 4 and 2.
    animtest::run(a, 2.0f, 0.1f);
    EXPECT_EQ(rec.count("FootStep"), 4);
    EXPECT_EQ(rec.count("Halfway"), 2);
    ASSERT_GE(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].first, "FootStep");
    EXPECT_EQ(std::get<int>(rec.calls[0].second), 1);
    EXPECT_EQ(rec.calls[1].first, "Halfway");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rec.calls[1].second));
    EXPECT_EQ(std::get<int>(rec.calls[2].second), 2);
}

TEST_F(Events, ALongStepCallsEveryLoopItSkippedOver) {
    a.play("Walk");
    a.evaluate(2.5f);  // passes 0.25, 0.75, 1.25, 1.75, 2.25
    EXPECT_EQ(rec.count("FootStep"), 5);
    EXPECT_EQ(a.events().size(), rec.calls.size()) << "the list and the callback report the same events";
    for (const auto& e : a.events()) EXPECT_EQ(e.layer, 0);
}

TEST_F(Events, SmallStepsNeverRepeatAnEvent) {
    a.play("Walk");
    for (int i = 0; i < 1000; ++i) a.evaluate(0.001f);  // exactly one loop, landing on 1.0
    EXPECT_EQ(rec.count("FootStep"), 2);
    EXPECT_EQ(rec.count("Halfway"), 1);
}

TEST_F(Events, OneShotEventFiresOnceAndNotAfterTheEnd) {
    a.play("Arrive");  // 2 s, "Arrived" with "door" at its end
    // Runs 3 s beyond the end, so a finished state that fired again on later frames would raise
    // the count.
    animtest::run(a, 5.0f, 0.05f);
    ASSERT_EQ(rec.count("Arrived"), 1);
    EXPECT_EQ(std::get<std::string>(rec.calls.back().second), "door");
}

TEST_F(Events, BlendTreeCallsOnlyTheDominantClipsEvents) {
    a.setFloat("AxisY", 0.6f);  // Walk dominant over Run
    animtest::run(a, 1.0f, 0.05f);
    EXPECT_EQ(rec.count("FootStep"), 2);
    // Clears the Walk footsteps, so the zero below counts the second run only.
    rec.calls.clear();
    a.setFloat("AxisY", 0.9f);  // Run dominant, and Run has no events
    animtest::run(a, 1.0f, 0.05f);
    EXPECT_EQ(rec.count("FootStep"), 0);
}

TEST_F(Events, CallbackMayChangeTheAnimatorWhileItRuns) {
    // Replaces the recorder callback from SetUp. Its play() call runs inside evaluate(), so the
    // state changes while events are still being delivered.
    a.setEventCallback([this](const std::string& op, const EventArg&) {
        rec.calls.emplace_back(op, EventArg{});
        if (op == "Halfway") a.play("Arrive");
    });
    a.play("Walk");
    animtest::run(a, 0.6f, 0.1f);
    EXPECT_EQ(a.currentState(0).shortName, "Arrive");
}

}  // namespace
