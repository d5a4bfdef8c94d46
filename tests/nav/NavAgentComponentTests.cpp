// NavMeshAgent and the navigation module in a running world: the bake at scene start from the
// scene's colliders, agents moving their objects through real Detour.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavModule.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"

#include "NavWorld.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <mutex>

namespace {

using namespace engine;

// Counts log lines holding a piece of text.
class CountingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CountingSink(std::string text) : text_(std::move(text)) {}
    // Takes the mutex that base_sink holds while it calls sink_it_, so the count is not read
    // halfway through a log call.
    int count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

protected:
    // Searches the raw message before any formatting, so the logger's pattern has no effect on the
    // count. The payload carries its own length and need not end in a null, hence the string_view.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()).find(text_) != std::string_view::npos) ++count_;
    }
    void flush_() override {}

private:
    std::string text_;
    int count_ = 0;
};

using AgentWorld = navtest::NavWorld;

// Distance on the ground plane. Height is left out because points on the mesh may sit slightly
// above or below the floor.
float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(AgentWorld, SceneStartBakesFromStaticCollidersOnly) {
    load("Detour");
    ASSERT_NE(nav->mesh(), nullptr) << nav->bakeError();
    EXPECT_FLOAT_EQ(nav->settings().agentRadius, 0.4f);
    // The wall is cut out of the mesh; the dynamic crate is not.
    auto besideWall = nav->mesh()->nearestPoint(Vec3(0, 0, 0), Vec3(3.0f, 1.0f, 3.0f));
    ASSERT_TRUE(besideWall);
    EXPECT_GT(flat(*besideWall, Vec3(0, 0, 0)), 0.7f);
    auto underCrate = nav->mesh()->nearestPoint(Vec3(-6, 0, 7), Vec3(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(underCrate);
    EXPECT_LT(flat(*underCrate, Vec3(-6, 0, 7)), 0.05f);
    // The hand-written floor patch beside the yard is walkable where no box is.
    const NavGeometry g = nav->collectGeometry(world);
    // A box is 12 triangles, so 36 indices; two boxes and two loose triangles make 72 + 6 = 78.
    // Had the dynamic crate been collected, there would be 36 more.
    EXPECT_EQ(g.indices.size(), 2u * 36u + 6u) << "floor and wall boxes plus the two mesh triangles";
}

TEST_F(AgentWorld, AgentWalksAroundObstacleToGoalStopsAndResumes) {
    load("Detour");
    const Vec3 goal(6, 0, 0);
    ASSERT_TRUE(guard().setDestination(goal));
    // The largest sideways distance from the straight line z = 0 between start and goal. The 8 m
    // wall reaches 4 m to either side, so an agent that went round its end must exceed 4.
    float widest = 0;
    int frames = 0;
    for (; frames < 30; ++frames) steps(1), widest = std::max(widest, std::fabs(guardAt().z));
    ASSERT_GT(flat(guardAt(), Vec3(-6, 0, 0)), 1.0f) << "under way";

    guard().stop();
    EXPECT_TRUE(guard().isStopped());
    // One step lets the stop take hold before the resting position is sampled.
    steps(1);
    const Vec3 held = guardAt();
    steps(40);
    EXPECT_LT(flat(guardAt(), held), 0.01f) << "a stopped agent stays put";

    guard().resume();
    EXPECT_FALSE(guard().isStopped());
    // The counter runs on from the first 30 frames, so 600 caps the walking steps as a whole; the
    // steps spent stopped are not counted.
    for (; frames < 600 && !guard().hasArrived(); ++frames) steps(1), widest = std::max(widest, std::fabs(guardAt().z));
    EXPECT_TRUE(guard().hasArrived());
    EXPECT_LT(flat(guardAt(), goal), 0.3f);
    EXPECT_GT(widest, 4.0f) << "went round the end of the 8 m wall, not through it";
    // Facing the way it last walked: roughly +x after rounding the wall.
    EXPECT_GT(world.findPath("Guard")->forward().x, 0.5f);
}

// A goal inside the wall is accepted and moved to walkable ground, so arrival is judged against
// that point and not the one asked for.
TEST_F(AgentWorld, DestinationOffTheMeshGoesToNearestReachablePoint) {
    load("Detour");
    ASSERT_TRUE(guard().setDestination(Vec3(0, 1, 0)));  // inside the wall
    steps(400);
    EXPECT_TRUE(guard().hasArrived());
    EXPECT_LT(flat(guardAt(), Vec3(0, 0, 0)), 1.2f) << "beside the wall";
}

TEST_F(AgentWorld, DisabledAgentLeavesItsObjectAlone) {
    load("Detour");
    ASSERT_TRUE(guard().setDestination(Vec3(6, 0, 0)));
    steps(20);
    // Disabled in mid-walk with a destination still set. The agent leaves the mesh and must not
    // write its own position over the one set by hand below, which has to stay exactly equal after
    // 60 steps.
    guard().setEnabled(false);
    Object& o = *world.findPath("Guard");
    o.setPosition({-3, 0, -8});
    steps(60);
    EXPECT_EQ(o.position(), Vec3(-3, 0, -8));
    EXPECT_FALSE(guard().isOnNavMesh());
    // Back on: it joins where its object stands.
    guard().setEnabled(true);
    // Rejoining needs a step. The agent must start from where the object stands now, not from
    // where it was when it was disabled, or the object would jump back.
    steps(1);
    EXPECT_TRUE(guard().isOnNavMesh());
    EXPECT_LT(flat(o.position(), Vec3(-3, 0, -8)), 0.05f);
}

TEST_F(AgentWorld, SceneWithoutWalkableGeometryLogsOncePerAgent) {
    log::init();
    auto sink = std::make_shared<CountingSink>("has no navigation mesh");
    // Attached after log::init, so that it goes onto the logger in use, and before load, so that
    // lines logged during scene start are counted too.
    spdlog::default_logger()->sinks().push_back(sink);
    load("Empty");
    EXPECT_EQ(nav->mesh(), nullptr);
    EXPECT_FALSE(nav->bakeError().empty());
    const Vec3 before = world.findPath("GuardB")->position();
    world.findPath("GuardB")->getComponent<NavMeshAgent>()->setDestination({5, 0, 5});
    steps(30);
    // Takes off the sink pushed last, so this test's counter does not stay on the shared default
    // logger for later tests.
    spdlog::default_logger()->sinks().pop_back();
    // Thirty steps and a setDestination call have passed, so a warning repeated per step or per
    // request would push the count above 2.
    EXPECT_EQ(sink->count(), 2) << "one line for each of the two agents";
    EXPECT_EQ(world.findPath("GuardB")->position(), before);
}

}  // namespace
