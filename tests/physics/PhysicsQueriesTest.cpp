/*
 * Builds small PhysicsWorld scenes and checks what rays, sweeps, overlaps and bounds report
 * against values worked out by hand from centres and sizes. A query takes its geometry plus a
 * QueryFilter, which decides by layer mask, trigger flag and ignored collider or body what may
 * answer. Ids returned by adding colliders and bodies are later compared with those in the hits.
 * Nothing here steps the simulation, so a query must answer from the state left by the latest add,
 * move or enable call.
 */
#include "PhysicsTestScenes.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {

// Three walls across the +z axis, at z = 5 (layer 0), 10 (layer 3) and 15 (layer 2, "ignore raycast").
class RayScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Box sizes are full extents: a wall 1 thick centred at z = 5 has its near face at 4.5,
        // and the next two at 9.5 and 14.5.
        near_ = w.addCollider(boxAt({0, 0, 5}, {4, 4, 1}, 0));
        middle_ = w.addCollider(boxAt({0, 0, 10}, {4, 4, 1}, 3));
        far_ = w.addCollider(boxAt({0, 0, 15}, {4, 4, 1}, kIgnoreRaycastLayer));
    }

public:
    // These must stay public: each TEST_F body is a derived class, and C++ refuses it
    // &RayScene::near_ on a protected member.
    PhysicsWorld w;
    ColliderId near_, middle_, far_;
};

TEST_F(RayScene, NearestColliderOnUnmaskedLayerIsHit) {
    struct Case {
        uint32_t mask;
        // A pointer to member names the wall, and is resolved against the running fixture in the
        // loop below.
        ColliderId RayScene::*expected;
        float distance;
    };
    const Case cases[] = {
        {kDefaultRaycastLayers, &RayScene::near_, 4.5f},
        {kAllLayers & ~layerBit(0), &RayScene::middle_, 9.5f},
        {layerBit(kIgnoreRaycastLayer), &RayScene::far_, 14.5f},
    };
    for (const Case& c : cases) {
        auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, 50, {c.mask});
        ASSERT_TRUE(hit) << "mask " << c.mask;
        EXPECT_EQ(hit->collider, this->*c.expected) << "mask " << c.mask;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The ray starts at the origin with a unit direction along z, so the hit point's z equals
        // the distance.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    }
    // The default mask skips the "ignore raycast" layer altogether.
    EXPECT_FALSE(w.raycast({0, 0, 12}, {0, 0, 1}, 50));
    // 4.4 ends just short of the near face at 4.5.
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "stops at its length";
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 0}, 50)) << "a zero direction finds nothing";
}

TEST_F(RayScene, RaycastAllListsEveryColliderNearestFirst) {
    // The direction has length 2 on purpose: callers need not pass a unit vector.
    auto hits = w.raycastAll({0, 0, 0}, {0, 0, 2}, 50, {kAllLayers});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, near_);
    EXPECT_EQ(hits[1].collider, middle_);
    EXPECT_EQ(hits[2].collider, far_);
    // The default mask drops the wall at 15, leaving two.
    EXPECT_EQ(w.raycastAll({0, 0, 0}, {0, 0, 1}, 50).size(), 2u);
}

TEST_F(RayScene, IgnoredColliderAndBodyAreSkipped) {
    QueryFilter f;
    // Only this field is set, so the default mask still applies, and it lets layer 3 through to
    // the middle wall.
    f.ignoreCollider = near_;
    auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, 50, f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, middle_);

    // A probe from inside a character's own capsule, told to ignore that body.
    Ball hero = addBall(w, {0, 0, 2}, 0.5f, 0, false);
    // The ball's front at z = 1.5 comes before the wall at 4.5. A hit on a body's collider carries
    // both ids.
    hit = w.raycast({0, 0, 0}, {0, 0, 1}, 50);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, hero.collider);
    EXPECT_EQ(hit->body, hero.body);
    QueryFilter skipHero;
    skipHero.ignoreBody = hero.body;
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 50, skipHero)->collider, near_);
}

TEST_F(RayScene, RayStartingInsideAColliderDoesNotHitIt) {
    // The start is the centre of the near wall. Its far face at 5.5 must not be reported on the
    // way out either, so the next answer is the middle wall at 9.5.
    auto hit = w.raycast({0, 0, 5}, {0, 0, 1}, 50, {kAllLayers});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, middle_);
}

TEST(PhysicsQueries, TriggersAreHitOnlyWhenAsked) {
    PhysicsWorld w;
    // The trigger fills z = 2 to 4 and the solid wall starts at 7, so whichever is returned shows
    // whether triggers counted.
    ColliderId water = w.addCollider(boxAt({0, 0, 3}, {2, 2, 2}, 4, true));
    ColliderId wall = w.addCollider(boxAt({0, 0, 8}, {2, 2, 2}));
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20)->collider, wall);
    QueryFilter withTriggers;
    withTriggers.hitTriggers = true;
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20, withTriggers)->collider, water);
    EXPECT_EQ(w.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20)->collider, wall);
    EXPECT_EQ(w.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20, withTriggers)->collider, water);
    // This sphere lies wholly inside the trigger, yet the default filter leaves it out.
    EXPECT_TRUE(w.overlapSphere({0, 0, 3}, 0.5f).empty());
    EXPECT_EQ(w.overlapSphere({0, 0, 3}, 0.5f, withTriggers), std::vector<ColliderId>{water});
}

TEST(PhysicsQueries, SphereCastHitsWhatItsRadiusReaches) {
    PhysicsWorld w;
    // A post whose near face is 0.3 to the side: a ray down the middle misses it, a sphere of radius 0.5 does not.
    ColliderId post = w.addCollider(boxAt({0.8f, 0, 5}, {1, 4, 1}));
    w.addCollider(boxAt({3.5f, 0, 3}, {1, 4, 1}));  // 3 to the side: out of reach
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 20));
    auto hit = w.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, post);
    // The post's edge is 0.3 to the side, so the sphere touches it when its centre is sqrt(0.5² -
    // 0.3²) = 0.4 short of the face at 4.5. The distance is the centre's travel, about 4.1, which
    // is also why a cast of 4.0 below finds nothing.
    EXPECT_GT(hit->distance, 4.0f);
    EXPECT_LT(hit->distance, 5.0f);
    EXPECT_NEAR(hit->point.x, 0.3f, 0.05f);
    EXPECT_FALSE(w.sphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 20)) << "a thinner sphere passes";
    EXPECT_FALSE(w.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 4.0f)) << "too short to arrive";
    EXPECT_FALSE(w.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, {kAllLayers & ~layerBit(0)})) << "masked";
}

TEST(PhysicsQueries, CapsuleCastReachesWithItsWholeLength) {
    // The climb probe: a horizontal capsule 2 long at hand height, cast upward against layer 9.
    PhysicsWorld w;
    const int climbLayer = 9;
    ColliderId ledge = w.addCollider(boxAt({1.2f, 4, 0}, {0.5f, 0.3f, 2}, climbLayer));
    w.addCollider(boxAt({2.2f, 4, 3}, {0.5f, 0.3f, 0.5f}, climbLayer));  // past the capsule's end
    w.addCollider(boxAt({0, 3, 0}, {0.5f, 0.3f, 0.5f}, 0));           // right above, wrong layer
    // These are the centres of the end caps, so the radius reaches beyond them, to x = ±1.4.
    const Vec3 p1{-1, 2, 0}, p2{1, 2, 0};
    QueryFilter climb{layerBit(climbLayer)};
    auto hit = w.capsuleCast(p1, p2, 0.4f, {0, 1, 0}, 3, climb);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ledge);
    // The ledge's underside is at 4 - 0.15 = 3.85 and starts at x = 0.95, so the cap centred at x
    // = 1 meets it with its full radius: 3.85 - 0.4 - 2 = 1.45.
    EXPECT_NEAR(hit->distance, 4 - 0.15f - 0.4f - 2, 0.05f);
    // A sphere at x = 0 reaches only to 0.4, well short of 0.95.
    EXPECT_FALSE(w.sphereCast({0, 2, 0}, 0.4f, {0, 1, 0}, 3, climb)) << "the middle alone misses the ledge";
    EXPECT_FALSE(w.capsuleCast(p1, p2, 0.4f, {0, -1, 0}, 3, climb)) << "nothing below";
    EXPECT_FALSE(w.capsuleCast(p1, p2, 0.4f, {0, 1, 0}, 1, climb)) << "too short";
    // Without the mask the low block on layer 0 comes first.
    EXPECT_NE(w.capsuleCast(p1, p2, 0.4f, {0, 1, 0}, 3)->collider, ledge);
}

TEST(PhysicsQueries, OverlapSphereFindsTouchingCollidersOfStaticsAndBodies) {
    PhysicsWorld w;
    ColliderId touching = w.addCollider(boxAt({1.2f, 0, 0}, {1, 1, 1}));
    w.addCollider(boxAt({3, 0, 0}, {1, 1, 1}));
    Ball ball = addBall(w, {0, 0, -1.2f}, 0.5f, 0, false);
    ColliderId hidden = w.addCollider(boxAt({-1.2f, 0, 0}, {1, 1, 1}, kIgnoreRaycastLayer));
    std::vector<ColliderId> expected{touching, ball.collider};
    // The result is compared as a whole vector, so overlapSphere must return ids in ascending
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(w.overlapSphere({0, 0, 0}, 1.0f), expected);
    EXPECT_EQ(w.overlapSphere({0, 0, 0}, 1.0f, {layerBit(kIgnoreRaycastLayer)}), std::vector<ColliderId>{hidden});
}

TEST(PhysicsQueries, EachColliderOfACompoundBodyKeepsItsOwnLayerAndId) {
    PhysicsWorld w;
    BodyDesc bd;
    bd.isKinematic = true;
    BodyId body = w.addBody(bd);
    ColliderDesc torso = boxAt({0, 0, 5}, {1, 1, 1}, 0);
    torso.body = body;
    ColliderDesc shield = boxAt({0, 0, 3}, {1, 1, 0.2f}, 5);
    shield.body = body;
    ColliderId torsoId = w.addCollider(torso);
    ColliderId shieldId = w.addCollider(shield);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20)->collider, shieldId);
    // The mask works per collider, not per body: the shield at z = 2.9 is passed over while the
    // torso behind it still answers.
    auto hit = w.raycast({0, 0, 0}, {0, 0, 1}, 20, {kAllLayers & ~layerBit(5)});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, torsoId);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit->body, body);
}

TEST(PhysicsQueries, StaticColliderFollowsThePoseItIsGiven) {
    PhysicsWorld w;
    ColliderDesc door = boxAt({0, 0, 5}, {2, 2, 0.2f});
    // The offset is in the door's own frame: the door spans x = 0 to 2 now, and the offset turns
    // with any later rotation.
    door.center = {1, 0, 0};  // hinged at its owner's origin
    ColliderId id = w.addCollider(door);
    EXPECT_NEAR(w.raycast({1, 0, 0}, {0, 0, 1}, 20)->distance, 4.9f, 1e-3f);
    // Swing the door open by 90 degrees about its hinge, then slide it to z = 8.
    w.setColliderPose(id, {0, 0, 8}, angleAxis(90, {0, 1, 0}));
    EXPECT_FALSE(w.raycast({1, 0, 0}, {0, 0, 1}, 20)) << "the old place is empty";
    // The quarter turn about y takes the offset from +x to -z, putting the centre at (0, 0, 7).
    // The door is now 0.2 thick along x, so a ray from the side meets it at x = -0.1.
    auto hit = w.raycast({-3, 0, 7}, {1, 0, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, id);
    EXPECT_NEAR(hit->point.x, -0.1f, 1e-3f);
    Bounds b = w.colliderBounds(id);
    EXPECT_NEAR(b.min.z, 6.0f, 1e-3f);  // the centre offset turned with the door to -z
    EXPECT_NEAR(b.max.z, 8.0f, 1e-3f);
}

TEST(PhysicsQueries, DisabledColliderIsNotHitUntilEnabledAgain) {
    PhysicsWorld w;
    ColliderId wall = w.addCollider(boxAt({0, 0, 5}, {2, 2, 1}));
    Ball ball = addBall(w, {0, 0, 3}, 0.5f, 0, false);
    w.setColliderEnabled(ball.collider, false);
    w.setColliderEnabled(wall, false);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 20));
    // The filter admits every layer and triggers, so only the disabled state can explain an empty
    // result.
    EXPECT_TRUE(w.overlapSphere({0, 0, 5}, 1.0f, {kAllLayers, true}).empty());
    w.setColliderEnabled(wall, true);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20)->collider, wall);
    // Body and collider have separate switches, and a hit needs both on. Enabling the collider
    // while the body is off must be remembered, so that enabling the body alone brings the ball
    // back at z = 2.5, ahead of the wall.
    w.setBodyEnabled(ball.body, false);
    w.setColliderEnabled(ball.collider, true);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20)->collider, wall) << "its body is still off";
    w.setBodyEnabled(ball.body, true);
    EXPECT_EQ(w.raycast({0, 0, 0}, {0, 0, 1}, 20)->collider, ball.collider);
}

TEST(PhysicsQueries, BoundsAreExactWorldBoxes) {
    PhysicsWorld w;
    // A water volume whose top is the surface.
    ColliderId water = w.addCollider(boxAt({0, -1.5f, 0}, {10, 3, 10}, 4, true));
    EXPECT_NEAR(w.colliderBounds(water).max.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w.colliderBounds(water).min.y, -3.0f, 1e-5f);
    // The height of 3 includes the caps and axis 2 is z, so the capsule spans z = -1.5 to 1.5 and
    // only its radius counts in x and y.
    ColliderDesc lying = capsule(0.5f, 3.0f, 2);
    lying.center = {0, 1, 0};
    lying.pose.position = {2, 0, 0};
    Bounds b = w.colliderBounds(w.addCollider(lying));
    // The tolerance of 1e-5 leaves no room for bounds padded by a collision margin.
    EXPECT_NEAR(b.min.z, -1.5f, 1e-5f);
    EXPECT_NEAR(b.max.z, 1.5f, 1e-5f);
    EXPECT_NEAR(b.max.y, 1.5f, 1e-5f);
    EXPECT_NEAR(b.min.x, 1.5f, 1e-5f);
}

TEST(PhysicsQueries, StaticTriangleMeshIsHitOnItsFaces) {
    PhysicsWorld w;
    ColliderDesc ramp;
    ramp.type = ShapeType::Mesh;
    ramp.vertices = {{-5, 0, 0}, {5, 0, 0}, {5, 5, 10}, {-5, 5, 10}};
    // Both triangles are wound so that their normals point upward, towards the ray. They share the
    // diagonal from vertex 0 to vertex 2.
    ramp.indices = {0, 2, 1, 0, 3, 2};
    ColliderId id = w.addCollider(ramp);
    ASSERT_TRUE(id);
    auto hit = w.raycast({0, 10, 5}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, id);
    // The ramp rises 5 over 10, so y = z / 2 gives 2.5 at z = 5. That point lies right on the
    // shared diagonal, so the seam must not let the ray through.
    EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(w.colliderBounds(id).max.y, 5.0f, 1e-5f);
}

TEST(PhysicsQueries, FaultyDescriptionsAreRefusedWithAReason) {
    PhysicsWorld w;
    BodyId body = w.addBody({});
    struct Case {
        const char* what;
        ColliderDesc desc;
    };
    ColliderDesc badIndex;
    badIndex.type = ShapeType::Mesh;
    badIndex.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // With three vertices the last valid index is 2.
    badIndex.indices = {0, 1, 3};
    ColliderDesc meshOnBody = badIndex;
    // The copied indices are made valid so that the body is the only reason left to refuse this
    // mesh.
    meshOnBody.indices = {0, 1, 2};
    meshOnBody.body = body;
    // Masks are 32 bits wide, so layer 40 has no bit.
    ColliderDesc layer40 = boxAt({0, 0, 0}, {1, 1, 1}, 40);
    ColliderDesc noRadius = sphereAt({0, 0, 0}, 0.0f);
    ColliderDesc badAxis = capsule(0.5f, 2, 3);
    ColliderDesc ghostBody = boxAt({0, 0, 0}, {1, 1, 1});
    ghostBody.body = BodyId{9999};
    const Case cases[] = {{"index past the vertices", badIndex}, {"mesh on a body", meshOnBody},
                          {"layer 40", layer40},                   {"zero radius", noRadius},
                          {"capsule axis 3", badAxis},             {"missing body", ghostBody}};
    for (const Case& c : cases) {
        // checkCollider returns a text only when there is a fault, and addCollider must agree by
        // returning an id that tests false.
        auto fault = w.checkCollider(c.desc);
        ASSERT_TRUE(fault) << c.what;
        EXPECT_FALSE(fault->empty()) << c.what;
        EXPECT_FALSE(w.addCollider(c.desc)) << c.what;
    }
    // A sound box must give no fault, or a check that refused everything would pass the loop
    // above.
    EXPECT_FALSE(w.checkCollider(boxAt({0, 0, 0}, {1, 1, 1})));
}

}  // namespace
