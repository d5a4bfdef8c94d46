/*
 * Exercises the physics world directly, without components: layer pairs, kinematic and dynamic
 * bodies, joints, forces, drag, locks and removal. Each test builds its own world, adds bodies and
 * then colliders and joints that refer to them by id, steps it with a fixed 0.02 s and compares
 * poses and velocities with values worked out by hand. The ragdoll helper assembles a jointed
 * figure and measures how far its joints are pulled apart.
 */
#include "PhysicsTestScenes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physics_test;

namespace {

TEST(PhysicsBodies, LayerPairSwitchDecidesWhetherAFloorHolds) {
    struct Case {
        bool collide;
        bool heldUp;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        PhysicsWorld w;
        addFloor(w, 9);
        Ball ball = addBall(w, {0, 2, 0}, 0.5f, 8);
        w.setLayerCollision(8, 9, c.collide);
        // Set as (8, 9) but read as (9, 8): the pair has no order.
        EXPECT_EQ(w.layerCollision(9, 8), c.collide);
        // Two seconds: a ball that nothing holds falls nearly 20 m, far beyond the -5 limit, while
        // a held one rests with its centre one radius above the floor.
        run(w, 100);
        float y = w.bodyPose(ball.body).position.y;
        if (c.heldUp)
            EXPECT_NEAR(y, 0.5f, 0.05f);
        else
            EXPECT_LT(y, -5.0f);
    }
}

TEST(PhysicsBodies, SwitchingAPairOffDropsABodyAlreadyAtRest) {
    PhysicsWorld w;
    addFloor(w, 9);
    Ball ball = addBall(w, {0, 1, 0}, 0.5f, 8);
    run(w, 300);
    // The ball must be asleep here, or the test would not show that switching the pair off also
    // wakes a resting body. A body left asleep would hang in the air without its floor.
    ASSERT_TRUE(w.isSleeping(ball.body));
    w.setLayerCollision(9, 8, false);
    run(w, 50);
    EXPECT_LT(w.bodyPose(ball.body).position.y, -1.0f);
}

TEST(PhysicsBodies, KinematicBodyMovedEachStepPushesADynamicOne) {
    PhysicsWorld w;
    addFloor(w);
    BodyDesc crateDesc;
    crateDesc.pose.position = {0, 0.5f, 0};
    BodyId crate = w.addBody(crateDesc);
    ColliderDesc crateBox = boxAt({0, 0, 0}, {1, 1, 1});
    crateBox.body = crate;
    w.addCollider(crateBox);

    BodyDesc pusherDesc;
    pusherDesc.isKinematic = true;
    pusherDesc.pose.position = {-2, 1, 0};
    BodyId pusher = w.addBody(pusherDesc);
    ColliderDesc pusherBox = boxAt({0, 0, 0}, {1, 2, 1});
    pusherBox.body = pusher;
    w.addCollider(pusherBox);

    run(w, 50);  // let the crate settle (and fall asleep if it will)
    for (int i = 1; i <= 80; ++i) {
        // The target comes from the step number, not from adding up, so step 80 ends at -2 + 4 = 2
        // without drift. At 0.05 m a step the pusher moves at 2.5 m/s and closes the 1 m gap to
        // the crate by about step 20.
        w.moveKinematic(pusher, {-2 + 0.05f * static_cast<float>(i), 1, 0}, identityQuat());
        w.step(0.02f);
    }
    EXPECT_NEAR(w.bodyPose(pusher).position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(w.bodyPose(pusher).position.y, 1.0f, 1e-4f) << "kinematic bodies do not fall";
    float crateX = w.bodyPose(crate).position.x;
    // Both boxes are 1 m wide along x, so touching centres are 1 m apart; 0.05 m of overlap is
    // allowed.
    EXPECT_GT(crateX, 2.0f + 1.0f - 0.05f) << "the crate is ahead of the pusher, not inside it";
    EXPECT_GT(w.velocity(crate).x, 0.5f);
}

// Eleven capsules and spheres joined like a body, dropped from 4 m.
struct Ragdoll {
    struct Part {
        BodyId body;
        // World position when added; parts start unrotated, so subtracting it from a world point
        // gives the point in the part's own space.
        Vec3 start;
    };
    struct Link {
        int child, parent;
        Vec3 anchorWorld;
    };
    std::vector<Part> parts;
    std::vector<Link> links;

    // Returns the part's index, which join takes. The body has to exist before its collider,
    // because the shape is attached through the body's id.
    int addPart(PhysicsWorld& w, const Vec3& at, ColliderDesc shape) {
        BodyDesc b;
        b.pose.position = at;
        b.mass = 3;
        b.angularDrag = 0.05f;
        BodyId id = w.addBody(b);
        shape.body = id;
        shape.layer = 8;
        EXPECT_TRUE(w.addCollider(shape));
        parts.push_back({id, at});
        return static_cast<int>(parts.size()) - 1;
    }
    void join(PhysicsWorld& w, int child, int parent, const Vec3& anchorWorld, JointType type, const Vec3& axis,
              float low, float high) {
        JointDesc j;
        j.type = type;
        j.body = parts[child].body;
        j.connectedBody = parts[parent].body;
        // The anchor is given in the child's space. The forearm at x = 0.72 with its elbow at 0.56
        // gets -0.16 along x.
        j.anchor = anchorWorld - parts[child].start;
        j.axis = axis;
        // The swing axis must not run along the main axis, so a joint turning about y takes x and
        // the others take y.
        j.swingAxis = std::abs(axis.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        j.lowLimit = low;
        j.highLimit = high;
        j.swing1Limit = 30;
        j.swing2Limit = 30;
        EXPECT_TRUE(w.addJoint(j));
        links.push_back({child, parent, anchorWorld});
    }
    // How far apart the two bodies' copies of each joint anchor have drifted.
    float worstJointGap(const PhysicsWorld& w) const {
        float worst = 0;
        for (const Link& l : links) {
            Pose a = w.bodyPose(parts[l.child].body), b = w.bodyPose(parts[l.parent].body);
            // The anchor's offset at the start is turned by the body's present rotation, once for
            // each side. While the joint holds, both results are the same world point.
            Vec3 onChild = a.position + a.rotation * (l.anchorWorld - parts[l.child].start);
            Vec3 onParent = b.position + b.rotation * (l.anchorWorld - parts[l.parent].start);
            worst = std::max(worst, glm::length(onChild - onParent));
        }
        return worst;
    }

    explicit Ragdoll(PhysicsWorld& w, float drop) {
        auto cap = [](float r, float h, int axis) { return capsule(r, h, axis); };
        const float y = drop;
        // The pelvis must stay the first part: the test shoves and tracks parts[0]. Two trunk
        // joints and four for each side tie the eleven parts together with ten joints.
        int pelvis = addPart(w, {0, y + 1.0f, 0}, cap(0.15f, 0.5f, 0));
        int spine = addPart(w, {0, y + 1.45f, 0}, cap(0.14f, 0.5f, 1));
        ColliderDesc headShape = sphereAt({0, 0, 0}, 0.12f);
        int head = addPart(w, {0, y + 1.9f, 0}, headShape);
        join(w, spine, pelvis, {0, y + 1.2f, 0}, JointType::ConeTwist, {0, 1, 0}, -20, 20);
        join(w, head, spine, {0, y + 1.75f, 0}, JointType::ConeTwist, {0, 1, 0}, -40, 40);
        for (float side : {-1.0f, 1.0f}) {
            int upperArm = addPart(w, {side * 0.38f, y + 1.6f, 0}, cap(0.06f, 0.34f, 0));
            int forearm = addPart(w, {side * 0.72f, y + 1.6f, 0}, cap(0.05f, 0.3f, 0));
            int thigh = addPart(w, {side * 0.12f, y + 0.7f, 0}, cap(0.08f, 0.45f, 1));
            int shin = addPart(w, {side * 0.12f, y + 0.25f, 0}, cap(0.06f, 0.45f, 1));
            // The arms are stretched out along x, so the shoulder's axis flips with the side and
            // points outward on both.
            join(w, upperArm, spine, {side * 0.2f, y + 1.6f, 0}, JointType::ConeTwist, {side, 0, 0}, -30, 30);
            // Both elbows turn about the same y axis, so the limits are mirrored, 0 to 120 on one
            // side and -120 to 0 on the other, to make the forearms fold the same way.
            join(w, forearm, upperArm, {side * 0.56f, y + 1.6f, 0}, JointType::Hinge, {0, 1, 0}, side < 0 ? 0 : -120,
                 side < 0 ? 120 : 0);
            join(w, thigh, pelvis, {side * 0.12f, y + 0.93f, 0}, JointType::ConeTwist, {0, 1, 0}, -20, 20);
            join(w, shin, thigh, {side * 0.12f, y + 0.475f, 0}, JointType::Hinge, {1, 0, 0}, -120, 0);
        }
    }
};

TEST(PhysicsBodies, JointedRagdollFallsAsOneBodyAndStaysTogether) {
    PhysicsWorld w;
    addFloor(w);
    w.setLayerCollision(8, 8, false);  // bone against bone, as the game sets it for its ragdolls
    Ragdoll doll(w, 4.0f);
    ASSERT_EQ(doll.parts.size(), 11u);
    // Checks the assembly before any step, so that a gap found later comes from the simulation and
    // not from a misplaced anchor.
    ASSERT_LT(doll.worstJointGap(w), 1e-4f);
    w.setVelocity(doll.parts[0].body, {1.5f, 0, 0.5f});  // a shove so that it tumbles

    float worstInFlight = 0, worstOverall = 0;
    for (int i = 0; i < 200; ++i) {
        w.step(0.02f);
        float gap = doll.worstJointGap(w);
        // In 30 steps the doll falls about 1.8 m of its 4 m, so this maximum has no landing in it
        // and can be held to a much tighter limit than the overall one.
        if (i < 30) worstInFlight = std::max(worstInFlight, gap);  // 0.6 s: still in the air
        worstOverall = std::max(worstOverall, gap);
    }
    EXPECT_LT(worstInFlight, 0.01f) << "the joints hold the parts together while falling";
    EXPECT_LT(worstOverall, 0.15f) << "the landing only strains them";
    EXPECT_LT(doll.worstJointGap(w), 0.02f) << "and at rest they are closed again";
    Vec3 pelvis = w.bodyPose(doll.parts[0].body).position;
    EXPECT_LT(pelvis.y, 0.6f) << "it landed";
    for (const auto& p : doll.parts) {
        Vec3 at = w.bodyPose(p.body).position;
        EXPECT_GT(at.y, 0.0f) << "no part sank through the floor";
        EXPECT_LT(glm::length(at - pelvis), 1.2f) << "no part flew off";
    }
}

TEST(PhysicsBodies, ForceModesChangeVelocityByTheirRules) {
    struct Case {
        ForceMode mode;
        float expectedVx;
    };
    // Mass 2, a push of 4 along x, gravity off, then one step of 0.02 s.
    const Case cases[] = {{ForceMode::Impulse, 2.0f},
                          {ForceMode::VelocityChange, 4.0f},
                          {ForceMode::Force, 4.0f / 2.0f * 0.02f},
                          {ForceMode::Acceleration, 4.0f * 0.02f}};
    for (const Case& c : cases) {
        PhysicsWorld w;
        Ball ball = addBall(w, {0, 0, 0}, 0.5f, 0, false);
        w.setMass(ball.body, 2);
        w.addForce(ball.body, {4, 0, 0}, c.mode);
        w.step(0.02f);
        EXPECT_NEAR(w.velocity(ball.body).x, c.expectedVx, 1e-4f) << static_cast<int>(c.mode);
        w.step(0.02f);
        EXPECT_NEAR(w.velocity(ball.body).x, c.expectedVx, 1e-4f) << "a push lasts one step only";
    }
}

TEST(PhysicsBodies, DragGravityAndLocksShapeTheMotion) {
    PhysicsWorld w;
    Ball swimmer = addBall(w, {0, 0, 0}, 0.5f, 0, false);
    w.setDrag(swimmer.body, 1.4f);
    w.setVelocity(swimmer.body, {10, 0, 0});
    run(w, 50);
    // Drag divides the speed by 1 + drag * dt in each step: 10 / 1.028^50 is about 2.51. A smooth
    // exponential decay would give about 2.47, outside the tolerance.
    EXPECT_NEAR(w.velocity(swimmer.body).x, 10.0f / std::pow(1.0f + 1.4f * 0.02f, 50.0f), 0.01f);
    EXPECT_NEAR(w.bodyPose(swimmer.body).position.y, 0.0f, 1e-5f) << "gravity off";

    // Ten metres off along z, so the swimmer, still drifting along x, cannot run into it.
    Ball faller = addBall(w, {5, 0, 10});
    run(w, 50);
    EXPECT_NEAR(w.velocity(faller.body).y, -9.81f, 0.01f);  // one second of free fall
    w.setUseGravity(faller.body, false);
    Vec3 v = w.velocity(faller.body);
    run(w, 10);
    // Switching gravity off must keep the speed already gained, not stop the fall.
    EXPECT_NEAR(w.velocity(faller.body).y, v.y, 1e-4f);

    w.setFreezePosition(faller.body, {false, true, false});
    w.setUseGravity(faller.body, true);
    float y = w.bodyPose(faller.body).position.y;
    // Replaces the falling speed with 1 m/s along x. In 0.4 s that leads to about x = 5.4, while
    // the locked y must hold against the gravity just switched on again.
    w.setVelocity(faller.body, {1, 0, 0});
    run(w, 20);
    EXPECT_NEAR(w.bodyPose(faller.body).position.y, y, 1e-4f);
    EXPECT_GT(w.bodyPose(faller.body).position.x, 5.3f);

    w.setFreezeRotation(faller.body, {true, true, true});
    w.addTorque(faller.body, {0, 50, 0}, ForceMode::Impulse);
    w.step(0.02f);
    EXPECT_NEAR(glm::length(w.angularVelocity(faller.body)), 0.0f, 1e-5f);
}

TEST(PhysicsBodies, KinematicSwitchStopsAndRestartsTheFall) {
    PhysicsWorld w;
    Ball ball = addBall(w, {0, 10, 0});
    run(w, 25);
    w.setKinematic(ball.body, true);
    EXPECT_TRUE(w.isKinematic(ball.body));
    float y = w.bodyPose(ball.body).position.y;
    run(w, 25);
    EXPECT_NEAR(w.bodyPose(ball.body).position.y, y, 1e-5f);
    w.setKinematic(ball.body, false);
    // After half a second of falling the ball had about 4.9 m/s; it must start again from rest,
    // not carry on with that speed.
    EXPECT_NEAR(w.velocity(ball.body).y, 0.0f, 1e-5f) << "the switch clears velocity";
    run(w, 25);
    EXPECT_LT(w.bodyPose(ball.body).position.y, y - 1.0f);
}

TEST(PhysicsBodies, TogglingAChildColliderKeepsTheBodyWhereItIs) {
    // The ragdoll switch turns limb colliders into triggers and back; the limbs must not jump.
    PhysicsWorld w;
    BodyDesc bd;
    bd.isKinematic = true;
    bd.pose = {{1, 2, 3}, angleAxis(30, {0, 1, 0})};
    BodyId body = w.addBody(bd);
    ColliderDesc upper = capsule(0.1f, 0.6f);
    // The two shapes sit off the body's origin in different directions, so a body re-centred on
    // its shapes would show up as a moved pose.
    upper.center = {0, 0.3f, 0};
    upper.body = body;
    ColliderDesc lower = sphereAt({0.5f, 0, 0}, 0.2f);
    lower.body = body;
    ColliderId upperId = w.addCollider(upper);
    ColliderId lowerId = w.addCollider(lower);
    Bounds before = w.colliderBounds(lowerId);
    for (bool toTrigger : {true, false, true}) {
        w.setTrigger(upperId, toTrigger);
        w.setKinematic(body, !toTrigger);
        // No step runs between the switches and the checks, so any movement would come from the
        // switching itself. The loop ends on true, which the last check relies on.
        w.setKinematic(body, true);
        Pose p = w.bodyPose(body);
        EXPECT_NEAR(glm::length(p.position - bd.pose.position), 0.0f, 1e-4f);
        // The absolute value is needed because q and -q are the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(p.rotation, bd.pose.rotation)), 1.0f, 1e-5f);
        Bounds now = w.colliderBounds(lowerId);
        EXPECT_NEAR(glm::length(now.min - before.min), 0.0f, 1e-4f);
    }
    EXPECT_TRUE(w.isTrigger(upperId));
}

TEST(PhysicsBodies, RemovedBodyLeavesItsCollidersStaticAndDropsItsJoints) {
    PhysicsWorld w;
    Ball a = addBall(w, {0, 0, 5}, 0.5f, 0, false);
    Ball b = addBall(w, {0, 0, 7}, 0.5f, 0, false);
    JointDesc jd;
    jd.body = a.body;
    jd.connectedBody = b.body;
    jd.anchor = {0, 0, 1};
    JointId joint = w.addJoint(jd);
    ASSERT_TRUE(joint);
    w.removeBody(a.body);
    EXPECT_FALSE(w.hasBody(a.body));
    EXPECT_FALSE(w.hasJoint(joint));
    // The collider outlives its body and now belongs to none; the ray then finds it still at z =
    // 5, its near side at 4.5.
    EXPECT_FALSE(w.colliderBody(a.collider));
    run(w, 10);
    auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, a.collider);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    // The description still names the removed body, so adding the joint again has to fail.
    EXPECT_FALSE(w.addJoint(jd)) << "a joint needs both its bodies";
}

}  // namespace
