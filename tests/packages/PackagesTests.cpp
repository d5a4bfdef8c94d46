// Patrol paths and tweens in a running world, with real Detour under the agent-driven patrol.
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavModule.h"
#include "engine/packages/PackagesComponents.h"
#include "engine/packages/PatrolPath.h"
#include "engine/packages/Tween.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;

// Fixture for patrols and tweens: component types are registered first, then physics and
// navigation modules join a world that starts without a scene, so each test builds its own
// objects.
class PackagesWorld : public ::testing::Test {
protected:
    void SetUp() override {
        registerPhysicsComponents();
        registerNavComponents();
        registerPackagesComponents();
        world.addModule(std::make_unique<PhysicsModule>());
        world.addModule(std::make_unique<NavModule>());
    }
    // At the default dt, 50 frames make one second; the frame counts in the tests are worked out
    // from that.
    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    PatrolPath& patrolAlong(Object& o, std::vector<Vec3> points, float speed) {
        auto* p = o.addComponent<PatrolPath>();
        p->points = std::move(points);
        p->speed = speed;
        return *p;
    }
    World world;
};

TEST_F(PackagesWorld, StraightPatrolPausesForItsSecondsThenResumesAndStopsForGood) {
    Object* o = world.createObject("Walker");
    PatrolPath& p = patrolAlong(*o, {{0, 0, 0}, {10, 0, 0}}, 2.0f);
    // 25 walking frames at 2 m/s cover 1 m, which the next check expects.
    frames(26);  // 0.5 s of walking after the frame that creates it
    const float walked = o->position().x;
    EXPECT_NEAR(walked, 1.0f, 0.05f);
    p.Pause(1.0f);
    frames(45);  // 0.9 s
    EXPECT_TRUE(p.paused());
    // Exact equality on purpose: a paused patrol must not write even a tiny movement.
    EXPECT_EQ(o->position().x, walked);
    frames(10);  // past 1 s: walking again
    EXPECT_FALSE(p.paused());
    EXPECT_GT(o->position().x, walked + 0.05f);
    EXPECT_GT(o->forward().x, 0.99f) << "faces where it walks";

    p.Stop();
    const Vec3 at = o->position();
    // Stop is final, unlike Pause: a Resume after it must leave the walker where it stands for the
    // whole second that follows.
    p.Resume();
    frames(50);
    EXPECT_TRUE(p.stopped());
    EXPECT_EQ(o->position(), at);
}

TEST_F(PackagesWorld, PatrolLoopsThroughWaypointObjectsAndPausesUntilResumed) {
    Object* a = world.createObject("A");
    Object* b = world.createObject("B");
    a->setPosition({2, 0, 0});
    b->setPosition({2, 0, 2});
    Object* o = world.createObject("Walker");
    auto* p = o->addComponent<PatrolPath>();
    p->waypoints = {Ref<Object>(a), Ref<Object>(b)};
    p->speed = 4.0f;
    frames(40);  // 0.8 s: A at 0.5 s, then toward B
    // The index names the point being walked to, so 1 means A was reached and B is next.
    EXPECT_EQ(p->currentIndex(), 1);
    p->Pause(0);  // until resumed
    const Vec3 held = o->position();
    frames(200);
    EXPECT_EQ(o->position(), held);
    p->Resume();
    // About 0.8 m is left to B, 0.2 s at 4 m/s; the other 0.4 s brings the walker some 1.6 m back
    // toward A, well under z = 1.5.
    frames(30);  // B, then back toward the first point
    EXPECT_EQ(p->currentIndex(), 0) << "looped back round toward A";
    EXPECT_LT(o->position().z, 1.5f);
    EXPECT_FALSE(p->finished());
}

TEST_F(PackagesWorld, PatrolUsesTheAgentAndItsPauseHaltsIt) {
    Object* floor = world.createObject("Floor");
    floor->setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {30, 1, 30};
    Object* o = world.createObject("Guard");
    o->setPosition({-5, 0, 0});
    o->addComponent<NavMeshAgent>();
    PatrolPath& p = patrolAlong(*o, {{5, 0, 0}, {-5, 0, 0}}, 2.5f);
    // 1.2 s at 2.5 m/s is at most 3 m, so the guard should be near x = -2, inside the two bounds
    // below.
    frames(60);
    EXPECT_GT(o->position().x, -3.5f) << "walking toward the first point";
    EXPECT_LT(o->position().x, 0.0f) << "at the patrol's speed, not the agent's default";
    p.Pause(0.5f);
    // Gives the agent a few frames to come to rest before its place is noted; with the 20 frames
    // after it that is 0.46 s, still inside the 0.5 s pause.
    frames(3);
    const Vec3 held = o->position();
    frames(20);
    EXPECT_LT(std::hypot(o->position().x - held.x, o->position().z - held.z), 0.01f);
    // Six seconds cover the roughly 7 m left to the first point but not the whole 10 m back, so
    // the index is still 1 at the end.
    frames(300);
    EXPECT_EQ(p.currentIndex(), 1) << "reached the first point after the pause and turned back";
}

TEST_F(PackagesWorld, TweensLandOnTargetOncePerEnable) {
    Object* door = world.createObject("Door");
    auto* slide = door->addComponent<PositionTween>();
    slide->from = {0, 0, 0};
    slide->to = {0, 2, 0};
    slide->duration = 0.5f;
    slide->easing = "easeOutBack";
    slide->Play();
    float highest = 0;
    // Samples the height after every frame, since the overshoot is gone by the time the tween
    // ends. The 0.8 s stepped here outlasts the 0.5 s duration.
    for (int i = 0; i < 40; ++i) frames(1), highest = std::max(highest, door->localPosition().y);
    EXPECT_EQ(door->localPosition(), Vec3(0, 2, 0));
    EXPECT_GT(highest, 2.05f) << "easeOutBack overshoots before it settles";
    EXPECT_EQ(slide->completions(), 1);
    frames(20);
    EXPECT_EQ(slide->completions(), 1);

    Object* lid = world.createObject("Lid");
    auto* turn = lid->addComponent<RotationTween>();  // plays on enable (when added, live)
    turn->from = {0, 0, 0};
    turn->to = {0, 90, 0};
    turn->duration = 0.3f;
    turn->easing = "easeInOutQuad";
    // The tween was enabled before its values were set, so switching it off and on starts it
    // afresh with them.
    turn->setEnabled(false);
    turn->setEnabled(true);
    frames(25);
    EXPECT_NEAR(lid->forward().x, 1.0f, 1e-5f);
    EXPECT_EQ(turn->completions(), 1);
    turn->setEnabled(false);
    turn->setEnabled(true);
    // No frame has run since the enable, so the start value must be applied at once, not on the
    // next update.
    EXPECT_NEAR(lid->forward().z, 1.0f, 1e-5f) << "restarts from `from`";
    frames(25);
    EXPECT_EQ(turn->completions(), 2);
}

TEST_F(PackagesWorld, RealTimeTweenRunsWhileTheClockIsFrozen) {
    Object* menu = world.createObject("Menu");
    Object* prop = world.createObject("Prop");
    auto* a = menu->addComponent<PositionTween>();
    auto* b = prop->addComponent<PositionTween>();
    for (auto* t : {a, b}) t->to = {1, 0, 0}, t->duration = 0.2f, t->delay = 0.1f;
    a->realTime = true;
    a->Play();
    b->Play();
    world.time().setTimeScale(0);
    // 0.6 s of frames outlasts the 0.3 s of delay and duration. With time scale 0 only the
    // real-time tween advances; the other is still playing but has not moved.
    frames(30);
    EXPECT_EQ(menu->localPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(prop->localPosition(), Vec3(0, 0, 0));
    EXPECT_TRUE(b->playing());
}

}  // namespace
