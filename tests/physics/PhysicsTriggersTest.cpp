/*
 * Checks when the physics world reports trigger enters and exits, and when it stays silent. The
 * tests place colliders so that the moment of touching can be worked out by hand, step the world
 * through EventLog, and then count the events for an exact trigger and other pair. A fixture
 * supplies the common start of a ball already inside a zone, with its first enter consumed. The
 * pairs covered are triggers against dynamic, kinematic and static colliders, and triggers against
 * other triggers.
 */
#include "PhysicsTestScenes.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {

// Records every event of a run, with the step it came in.
struct EventLog {
    struct Entry {
        // Counted from 0 over the life of the log, not per call to run.
        int step;
        TriggerEvent event;
    };
    std::vector<Entry> entries;
    int steps = 0;

    void run(PhysicsWorld& w, int n) {
        // The member steps rises together with i but is not reset, so a second run continues the
        // numbering. Events are stored before the increment, which gives the first step the number
        // 0.
        for (int i = 0; i < n; ++i, ++steps)
            for (const TriggerEvent& e : w.step(0.02f)) entries.push_back({steps, e});
    }
    // The pair is ordered: an event with the two ids swapped is not counted. The trigger pair
    // tests rely on this to show which side is reported as the trigger.
    int count(TriggerEvent::Kind kind, ColliderId trigger, ColliderId other) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.event.kind == kind && e.event.trigger == trigger && e.event.other == other;
        return n;
    }
};

TEST(PhysicsTriggers, BodyPassingThroughReportsEnterAndExitOnceEach) {
    PhysicsWorld w;
    ColliderId zone = w.addCollider(boxAt({0, 0, 0}, {2, 2, 2}, 0, true));
    // Gravity is off, so the ball keeps to the line y = 0 through the middle of the zone.
    Ball ball = addBall(w, {-4, 0, 0}, 0.5f, 0, false);
    w.setVelocity(ball.body, {4, 0, 0});  // crosses the 3 m of overlap in well under a second
    EventLog log;
    // 150 steps of 0.02 s are 3 s, in which 4 m/s covers 12 m: from x = -4 to the x = 8 checked at
    // the end.
    log.run(w, 150);

    ASSERT_EQ(log.entries.size(), 2u);
    const TriggerEvent& enter = log.entries[0].event;
    const TriggerEvent& exit = log.entries[1].event;
    EXPECT_EQ(enter.kind, TriggerEvent::Enter);
    EXPECT_EQ(enter.trigger, zone);
    EXPECT_EQ(enter.other, ball.collider);
    EXPECT_EQ(enter.otherBody, ball.body);
    // The zone was added without a body, so the event's body id for the trigger side tests false.
    EXPECT_FALSE(enter.triggerBody);
    EXPECT_EQ(exit.kind, TriggerEvent::Exit);
    EXPECT_EQ(exit.other, ball.collider);
    // Touching begins at x = -1.5 and ends at x = 1.5: about 0.75 s apart at 4 m/s.
    int stepsInside = log.entries[1].step - log.entries[0].step;
    // 3 m at 4 m/s is 0.75 s, or 37.5 steps of 0.02 s. The tolerance of 3 allows for touching
    // being noticed in whole steps.
    EXPECT_NEAR(stepsInside, 38, 3);
    EXPECT_NEAR(w.bodyPose(ball.body).position.x, 8.0f, 0.01f) << "a trigger does not slow what passes";
}

TEST(PhysicsTriggers, RestingInsideATriggerIsOneEnterAndNoExit) {
    PhysicsWorld w;
    addFloor(w);
    // The zone spans y = 0 to 2. The ball's lowest point starts at 2.5, so it begins outside,
    // falls in, and rests with its centre near 0.5, still inside.
    ColliderId zone = w.addCollider(boxAt({0, 1, 0}, {4, 2, 4}, 0, true));
    Ball ball = addBall(w, {0, 3, 0});
    EventLog log;
    log.run(w, 400);  // long enough for the ball to fall asleep on the floor
    EXPECT_TRUE(w.isSleeping(ball.body));
    EXPECT_EQ(log.count(TriggerEvent::Enter, zone, ball.collider), 1);
    EXPECT_EQ(log.count(TriggerEvent::Exit, zone, ball.collider), 0);
}

TEST(PhysicsTriggers, StaticColliderInATriggerCountsAndTriggerPairsDoNot) {
    PhysicsWorld w;
    ColliderId zone = w.addCollider(boxAt({0, 0, 0}, {2, 2, 2}, 0, true));
    // Crate and otherZone both lie wholly within the zone, at x = 0.25 to 0.75 and -0.75 to -0.25.
    // None of the three has a body, so the single entry expected below comes from the crate, and
    // the two triggers add nothing for each other.
    ColliderId crate = w.addCollider(boxAt({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}));
    ColliderId otherZone = w.addCollider(boxAt({-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, true));
    EventLog log;
    log.run(w, 3);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.count(TriggerEvent::Enter, zone, crate), 1);
    // Carried out of the zone by its owner's pose.
    w.setColliderPose(crate, {5, 0, 0}, identityQuat());
    log.run(w, 3);
    EXPECT_EQ(log.count(TriggerEvent::Exit, zone, crate), 1);
    EXPECT_EQ(log.entries.size(), 2u);
    (void)otherZone;
}

TEST(PhysicsTriggers, TriggerOnAKinematicBoneEntersWhatItSwingsInto) {
    // An enemy's hand: a trigger on a kinematic limb body, driven by animation into the player's capsule.
    PhysicsWorld w;
    BodyDesc playerDesc;
    playerDesc.isKinematic = true;
    BodyId player = w.addBody(playerDesc);
    ColliderDesc capsuleDesc = capsule(0.4f, 1.8f);
    // The offset lifts the capsule above the body's origin. At the hand's height of 1.2 its side
    // is straight, so the surface there is the full radius of 0.4 from the axis.
    capsuleDesc.center = {0, 0.9f, 0};
    capsuleDesc.body = player;
    ColliderId playerCapsule = w.addCollider(capsuleDesc);

    BodyDesc handDesc;
    handDesc.isKinematic = true;
    handDesc.pose.position = {2, 1.2f, 0};
    BodyId hand = w.addBody(handDesc);
    ColliderDesc fist = sphereAt({0, 0, 0}, 0.1f, 0, true);
    fist.body = hand;
    ColliderId fistId = w.addCollider(fist);

    EventLog log;
    for (int i = 0; i < 40; ++i) {
        // Touching starts where the two radii meet, at 0.4 + 0.1 = 0.5. Since 2.0 - 0.1 * 15 =
        // 0.5, the enter is due about i = 15, and the exit follows once x has passed -0.5.
        float x = 2.0f - 0.1f * static_cast<float>(i);  // swing in to x = -2
        w.moveKinematic(hand, {x, 1.2f, 0}, identityQuat());
        // One step per move keeps the log's step number equal to i, which the last check depends
        // on.
        log.run(w, 1);
    }
    EXPECT_EQ(log.count(TriggerEvent::Enter, fistId, playerCapsule), 1);
    EXPECT_EQ(log.count(TriggerEvent::Exit, fistId, playerCapsule), 1);
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries[0].event.triggerBody, hand);
    EXPECT_EQ(log.entries[0].event.otherBody, player);
    // The swing enters when the fist reaches the capsule's surface at x = 0.5.
    EXPECT_NEAR(log.entries[0].step, 15, 1);
}

// A trigger and a ball inside it, with the ball switched away in different ways.
class TriggerWithBallInside : public ::testing::Test {
protected:
    // Leaves the overlap standing but the log empty, so a test sees just the events it causes
    // itself. If the enter is missing, the fatal assertion here keeps the test body from running.
    void SetUp() override {
        zone = w.addCollider(boxAt({0, 0, 0}, {2, 2, 2}, 0, true));
        ball = addBall(w, {0, 0, 0}, 0.5f, 0, false);
        log.run(w, 2);
        ASSERT_EQ(log.count(TriggerEvent::Enter, zone, ball.collider), 1);
        log.entries.clear();
    }
    PhysicsWorld w;
    ColliderId zone;
    Ball ball;
    EventLog log;
};

TEST_F(TriggerWithBallInside, DisablingTheColliderDropsItSilently) {
    w.setColliderEnabled(ball.collider, false);
    // The body still moves while its collider is off: 10 m/s for 50 steps of 0.02 s takes it 10 m,
    // well out of the zone, and even so no exit is reported.
    w.setVelocity(ball.body, {10, 0, 0});
    log.run(w, 50);
    EXPECT_TRUE(log.entries.empty());
    // Back inside and switched on again: a fresh enter.
    w.setBodyPose(ball.body, {0, 0, 0}, identityQuat());
    w.setVelocity(ball.body, {0, 0, 0});
    // The ball is put back and stopped first, so that it is already overlapping when the collider
    // comes on.
    w.setColliderEnabled(ball.collider, true);
    log.run(w, 2);
    EXPECT_EQ(log.count(TriggerEvent::Enter, zone, ball.collider), 1);
}

TEST_F(TriggerWithBallInside, DisablingTheBodyOrTheTriggerDropsThemSilently) {
    w.setBodyEnabled(ball.body, false);
    log.run(w, 5);
    EXPECT_TRUE(log.entries.empty());
    // Switching off forgot the overlap, so the same ball in the same place counts as entering
    // again.
    w.setBodyEnabled(ball.body, true);
    log.run(w, 2);
    EXPECT_EQ(log.count(TriggerEvent::Enter, zone, ball.collider), 1);
    w.setColliderEnabled(zone, false);
    log.run(w, 5);
    // The one entry is the enter counted above; turning the trigger itself off adds no exit.
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(TriggerWithBallInside, RemovingTheColliderReportsNothingMore) {
    w.removeCollider(ball.collider);
    log.run(w, 5);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(w.hasCollider(ball.collider));
    w.setColliderEnabled(ball.collider, true);  // a stale id is harmless
    log.run(w, 2);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(TriggerWithBallInside, SwitchingTheLayerPairOffEndsTheOverlap) {
    // Both colliders change layer while overlapping. Layers 4 and 5 still meet at this point, so
    // the standing overlap must survive without an exit or a second enter.
    w.setColliderLayer(zone, 4);
    w.setColliderLayer(ball.collider, 5);
    log.run(w, 2);
    EXPECT_TRUE(log.entries.empty()) << "the pair still makes contact";
    w.setLayerCollision(4, 5, false);
    log.run(w, 2);
    // Unlike disabling or removing a collider, turning the layer pair off does report an exit. The
    // further steps check that it comes just once.
    EXPECT_EQ(log.count(TriggerEvent::Exit, zone, ball.collider), 1);
    log.run(w, 5);
    EXPECT_EQ(log.entries.size(), 1u);
}

// Two trigger boxes, one slid across the other; which of them rides on a kinematic body decides
// whether the crossing is reported (wires of a wire panel, a door's swept volume).
TEST(PhysicsTriggers, TriggerPairsMeetWhenOneRidesOnAKinematicBody) {
    struct Case {
        const char* name;
        bool movingOnKinematic;  // the sliding trigger is carried by a kinematic body (else moved as a static collider)
        bool standingOnKinematic;
        int expected;  // enters (and later exits) reported
    };
    const Case cases[] = {
        {"neither on a body", false, false, 0},
        {"the moving one kinematic", true, false, 1},
        {"the standing one kinematic", false, true, 1},
        {"both kinematic", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        auto place = [&](Vec3 at, bool onKinematic, BodyId& bodyOut) {
            // On a kinematic body the collider stays at the body's origin and the body holds the
            // position; using the position in both places would count it twice.
            ColliderDesc d = boxAt(onKinematic ? Vec3{0, 0, 0} : at, {1, 0.2f, 0.2f}, 0, true);
            if (onKinematic) {
                BodyDesc bd;
                bd.isKinematic = true;
                bd.pose.position = at;
                bodyOut = w.addBody(bd);
                d.body = bodyOut;
            }
            return w.addCollider(d);
        };
        BodyId movingBody{}, standingBody{};
        ColliderId standing = place({0, 0, 0}, c.standingOnKinematic, standingBody);
        ColliderId moving = place({0, 3, 0}, c.movingOnKinematic, movingBody);
        EventLog log;
        auto moveTo = [&](float y) {
            if (c.movingOnKinematic) w.moveKinematic(movingBody, {0, y, 0}, identityQuat());
            else w.setColliderPose(moving, {0, y, 0}, identityQuat());
            log.run(w, 1);
        };
        // The boxes are 0.2 high, so they overlap while y is between -0.2 and 0.2. Steps of 0.2
        // cannot jump over that span of 0.4, and i = 15 lands on y = 0.
        for (int i = 0; i <= 30; ++i) moveTo(3.0f - 0.2f * static_cast<float>(i));  // down through to y = -3
        // Either of two triggers could be named as the trigger in the event. The one with the
        // lower id is expected there, whichever of them moves.
        ColliderId first = standing.value < moving.value ? standing : moving;
        ColliderId second = standing.value < moving.value ? moving : standing;
        EXPECT_EQ(log.count(TriggerEvent::Enter, first, second), c.expected);
        EXPECT_EQ(log.count(TriggerEvent::Exit, first, second), c.expected);
        EXPECT_EQ(log.count(TriggerEvent::Enter, second, first), 0) << "one overlap, reported once";
        EXPECT_EQ(static_cast<int>(log.entries.size()), 2 * c.expected);
    }
}

TEST(PhysicsTriggers, TriggerMeetsTriggerOnlyWhileItsBodyIsKinematic) {
    PhysicsWorld w;
    ColliderId zone = w.addCollider(boxAt({0, 0, 0}, {2, 2, 2}, 0, true));
    BodyDesc bd;
    bd.isKinematic = true;
    bd.useGravity = false;
    BodyId body = w.addBody(bd);
    ColliderDesc d = sphereAt({0, 0, 0}, 0.3f, 0, true);
    d.body = body;
    ColliderId probe = w.addCollider(d);
    EventLog log;
    log.run(w, 2);
    // The enter check below names the zone as the trigger, which holds only if it has the lower
    // id.
    ASSERT_LT(zone.value, probe.value);
    EXPECT_EQ(log.count(TriggerEvent::Enter, zone, probe), 1);
    // Gravity is off, so the probe stays where it is. The shapes still overlap, and the exit comes
    // purely from the body having become dynamic.
    w.setKinematic(body, false);
    log.run(w, 2);
    EXPECT_EQ(log.entries.size(), 2u) << "a dynamic body's trigger no longer meets a standing trigger";
    EXPECT_EQ(log.entries.back().event.kind, TriggerEvent::Exit);
}

TEST_F(TriggerWithBallInside, ReshapingKeepsTheOverlapAndItsId) {
    struct Case {
        const char* name;
        Vec3 size;
        int exits;
    };
    // The zone stands at the origin around the ball (radius 0.5 at the origin).
    for (const Case& c : {Case{"grown, still around the ball", {4, 4, 4}, 0},
                          Case{"moved off centre but still touching", {0.4f, 0.4f, 0.4f}, 0},
                          Case{"shrunk to a speck inside the ball", {0.01f, 0.01f, 0.01f}, 0}}) {
        SCOPED_TRACE(c.name);
        ColliderDesc shape = boxAt({0, 0, 0}, c.size, 0, true);
        // The log is not cleared between cases, so the zero counts below cover the earlier
        // reshapes as well as this one.
        ASSERT_TRUE(w.setColliderShape(zone, shape));
        log.run(w, 3);
        EXPECT_TRUE(w.hasCollider(zone));
        EXPECT_EQ(log.count(TriggerEvent::Enter, zone, ball.collider), 0) << "no second enter";
        EXPECT_EQ(log.count(TriggerEvent::Exit, zone, ball.collider), c.exits);
    }
    ColliderDesc aside = boxAt({0, 0, 0}, {1, 1, 1}, 0, true);
    // The box now spans x = 4.5 to 5.5 while the ball reaches only to 0.5, so the overlap ends and
    // an exit is due.
    aside.center = {5, 0, 0};
    ASSERT_TRUE(w.setColliderShape(zone, aside));
    log.run(w, 3);
    EXPECT_EQ(log.count(TriggerEvent::Exit, zone, ball.collider), 1) << "reshaped away from the ball";
    ColliderDesc broken = aside;
    broken.type = ShapeType::Mesh;  // with no triangles
    // A refused shape must leave the collider in the world, still known by its id.
    EXPECT_FALSE(w.setColliderShape(zone, broken));
    EXPECT_TRUE(w.hasCollider(zone));
}

}  // namespace
