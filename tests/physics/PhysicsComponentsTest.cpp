// The physics components in a running world: scenes from data, real Bullet underneath.
#include "ComponentWorld.h"

#include <cmath>

namespace physics_test {
namespace {

class QueryScene : public ComponentWorld {
protected:
    void SetUp() override {
        ComponentWorld::SetUp();
        load("Queries");
        steps(1);
    }
};

TEST_F(QueryScene, RayHitsNearestColliderOfTheMaskAndSkipsTriggersUnlessAsked) {
    struct Case {
        const char* what;
        uint32_t mask;
        bool triggers;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {"default mask skips layer 2 and the trigger", kDefaultRaycastLayers, false, "Near", 4.5f},
        {"every layer finds the pane on layer 2", kAllLayers, false, "IgnoredPane", 2.9f},
        {"triggers when asked", kDefaultRaycastLayers, true, "Mist", 1.0f},
        {"layer 0 masked out", layerBit(3), false, "Middle", 9.5f},
        {"layer 0 alone", layerBit(0), false, "Near", 4.5f},
    };
    for (const Case& c : cases) {
        auto hit = phys->raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100.0f, c.mask, c.triggers);
        ASSERT_TRUE(hit) << c.what;
        ASSERT_NE(hit->object, nullptr) << c.what;
        EXPECT_EQ(hit->object->name(), c.expected) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.what;
        EXPECT_EQ(hit->collider, hit->object->getComponent<Collider>()) << c.what;
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f) << c.what;
    }
    EXPECT_FALSE(phys->raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 4.0f)) << "the near box is beyond max distance";
    EXPECT_FALSE(phys->raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100.0f, layerBit(5))) << "nothing on layer 5";
}

TEST_F(QueryScene, RayThroughRayTypeAndPastOwnBody) {
    Ray r{{0, 0, -6}, {0, 0, 1}};
    auto blocked = phys->raycast(r, 100.0f);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->object->name(), "Walker");
    EXPECT_EQ(blocked->rigidbody, &comp<Rigidbody>("Walker"));
    QueryOptions pastSelf;
    pastSelf.ignore = &obj("Walker");
    auto through = phys->raycast(Vec3(0, 0, -3), Vec3(0, 0, 1), 100.0f, pastSelf);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->object->name(), "Near");
}

TEST_F(QueryScene, SphereAndCapsuleCastsHitWhatTheirShapesReach) {
    // A ray 0.8 m to the side passes the near box; a sphere of radius 0.5 there clips its edge.
    EXPECT_FALSE(phys->raycast(Vec3(0.8f, 0, 0), Vec3(0, 0, 1), 20.0f, layerBit(0)));
    auto sphere = phys->sphereCast(Vec3(0.8f, 0, 0), 0.5f, Vec3(0, 0, 1), 20.0f, {layerBit(0)});
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->object->name(), "Near");
    EXPECT_NEAR(sphere->distance, 4.5f - 0.4f, 0.03f);

    // The shelf hangs above a ray and a small sphere at x = 3, but a standing capsule's head reaches it.
    EXPECT_FALSE(phys->raycast(Vec3(3, 1, 0), Vec3(0, 0, 1), 20.0f));
    EXPECT_FALSE(phys->sphereCast(Vec3(3, 1, 0), 0.3f, Vec3(0, 0, 1), 20.0f));
    auto capsule = phys->capsuleCast(Vec3(3, 0, 0), Vec3(3, 2, 0), 0.3f, Vec3(0, 0, 1), 20.0f);
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->object->name(), "Shelf");
    EXPECT_NEAR(capsule->distance, 5.5f - std::sqrt(0.3f * 0.3f - 0.1f * 0.1f), 0.03f);

    auto near = phys->overlapSphere(Vec3(0, 0, 4.2f), 0.5f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->object().name(), "Near");
}

TEST_F(QueryScene, StaticColliderFollowsItsObjectAndBoundsTakeScale) {
    Object& nearBox = obj("Near");
    nearBox.setPosition({0, 0, 7});
    nearBox.setLocalScale({2, 2, 2});
    // Position is followed at the next step; a scale change needs the collider rebuilt.
    comp<BoxCollider>("Near").refresh();
    steps(1);
    auto hit = phys->raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Near");
    EXPECT_NEAR(hit->distance, 6.0f, 1e-3f);
    Bounds b = comp<BoxCollider>("Near").bounds();
    EXPECT_NEAR(b.min.z, 6.0f, 1e-4f);
    EXPECT_NEAR(b.max.y, 1.0f, 1e-4f);
}

class TriggerScene : public ComponentWorld {
protected:
    void SetUp() override {
        ComponentWorld::SetUp();
        load("Triggers");
    }
    // Slides the mover along x through the zone, 0.2 m a step.
    void slide(int n) {
        for (int i = 0; i < n; ++i) {
            Object& m = obj("Mover");
            m.setPosition(m.position() + Vec3(0.2f, 0, 0));
            steps(1);
        }
    }
};

TEST_F(TriggerScene, EnterAndExitOnceEachToBothObjectsAndTheBodyObject) {
    slide(50);  // from -5 to +5: in and out again
    for (const char* name : {"Zone", "Mover", "Mover/Hitbox"}) {
        auto& r = comp<TriggerRecorder>(name);
        EXPECT_EQ(r.enters, 1) << name;
        EXPECT_EQ(r.exits, 1) << name;
    }
    EXPECT_EQ(comp<TriggerRecorder>("Zone").others, std::vector<std::string>{"Hitbox"});
    EXPECT_EQ(comp<TriggerRecorder>("Mover/Hitbox").others, std::vector<std::string>{"Zone"});
    EXPECT_EQ(comp<TriggerRecorder>("Mover").others, std::vector<std::string>{"Zone"});
    // Each receiver is told which of its own colliders was touched: the body's object hears of its hitbox.
    EXPECT_EQ(comp<TriggerRecorder>("Zone").own, std::vector<std::string>{"Zone"});
    EXPECT_EQ(comp<TriggerRecorder>("Mover/Hitbox").own, std::vector<std::string>{"Hitbox"});
    EXPECT_EQ(comp<TriggerRecorder>("Mover").own, std::vector<std::string>{"Hitbox"});
    EXPECT_EQ(phys->reportingCollider(), nullptr) << "only while an event is delivered";
}

TEST_F(TriggerScene, DeactivatedObjectGetsNoFurtherEvents) {
    slide(22);  // inside the zone
    ASSERT_EQ(comp<TriggerRecorder>("Zone").enters, 1);
    obj("Mover").setActive(false);
    slide(30);
    EXPECT_EQ(comp<TriggerRecorder>("Zone").exits, 0);
    EXPECT_EQ(obj("Mover/Hitbox").getComponent<TriggerRecorder>()->exits, 0);
    EXPECT_EQ(obj("Mover").getComponent<TriggerRecorder>()->exits, 0);
}

class BodyScene : public ComponentWorld {
protected:
    void SetUp() override {
        ComponentWorld::SetUp();
        load("Bodies");
    }
};

TEST_F(BodyScene, LayerPairSwitchStopsContacts) {
    struct Case {
        bool collide;
        bool restsOnFloor;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        phys->setLayerCollision(8, 0, c.collide);
        comp<Rigidbody>("Ball").setPosition({-8, 2, 0});
        comp<Rigidbody>("Ball").setVelocity({0, 0, 0});
        steps(75);
        const float y = obj("Ball").position().y;
        if (c.restsOnFloor)
            EXPECT_NEAR(y, 0.5f, 0.05f);
        else
            EXPECT_LT(y, -3.0f);
    }
}

TEST_F(BodyScene, KinematicBodyMovedByItsTransformPushesDynamicOne) {
    steps(10);  // the crate settles
    const float before = obj("Crate").position().x;
    EXPECT_NEAR(before, 0.0f, 0.01f);
    for (int i = 0; i < 60; ++i) {
        Object& p = obj("Pusher");
        p.setPosition(p.position() + Vec3(0.05f, 0, 0));
        steps(1);
    }
    EXPECT_NEAR(obj("Pusher").position().x, 1.0f, 1e-4f) << "the kinematic body goes where it is put";
    EXPECT_GT(obj("Crate").position().x, 1.2f) << "pushed ahead of the pusher's face";
}

TEST_F(BodyScene, AVelocityGivenWithTheSwitchToDynamicIsKeptForTheFirstStep) {
    // The switch waits for the next step; a velocity set with it (a thrown ragdoll) waits too.
    Rigidbody& pusher = comp<Rigidbody>("Pusher");
    steps(2);
    ASSERT_TRUE(pusher.isKinematic);
    pusher.isKinematic = false;
    pusher.setVelocity({4, 0, 0});
    EXPECT_EQ(pusher.velocity(), Vec3(4, 0, 0));
    const float x0 = obj("Pusher").position().x;
    steps(1);
    EXPECT_NEAR(pusher.velocity().x, 4.0f, 0.05f);
    EXPECT_GT(obj("Pusher").position().x, x0 + 0.05f);
    // Switched back before a step, the body stays put and the waiting velocity is dropped.
    pusher.isKinematic = true;
    steps(1);
    pusher.isKinematic = false;
    pusher.setVelocity({0, 0, 3});
    pusher.isKinematic = true;
    const Vec3 at = obj("Pusher").position();
    steps(3);
    EXPECT_LT(glm::length(obj("Pusher").position() - at), 1e-4f);
}

TEST_F(BodyScene, BodyControlsAndStaticScale) {
    Rigidbody& ball = comp<Rigidbody>("Ball");
    ball.useGravity = false;
    steps(1);
    ball.setVelocity({0, 0, 0});
    ball.addForce({0, 0, 3}, ForceMode::Impulse);  // 1 kg: 3 m/s
    steps(50);
    EXPECT_NEAR(obj("Ball").position().z, 3.0f, 0.1f);
    EXPECT_NEAR(obj("Ball").position().y, 2.0f, 1e-3f);
    ball.drag = 5.0f;
    steps(50);
    EXPECT_LT(glm::length(ball.velocity()), 0.1f);
    // The post is scaled 2x: a 2 m box, its face 1 m from its centre.
    auto hit = phys->raycast(Vec3(4, 1, 0), Vec3(1, 0, 0), 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Post");
    EXPECT_NEAR(hit->point.x, 7.0f, 1e-3f);
}

// A held object let go and thrown in one go (a can leaving the hand): the push given in the same
// frame as the switch from kinematic must not be lost on a body the simulation still holds still.
TEST_F(BodyScene, BodyMadePhysicalAndPushedAtOnceMoves) {
    struct Case {
        const char* what;
        void (*push)(Rigidbody&);
    };
    const Case cases[] = {
        {"impulse", [](Rigidbody& b) { b.addForce({-2, 0, 0}, ForceMode::Impulse); }},  // 1 kg: 2 m/s
        {"velocity change", [](Rigidbody& b) { b.addForce({-2, 0, 0}, ForceMode::VelocityChange); }},
        {"velocity", [](Rigidbody& b) { b.setVelocity({-2, 0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody& pusher = comp<Rigidbody>("Pusher");
        pusher.isKinematic = true;
        pusher.setPosition({-2, 0.6f, 0});
        steps(2);
        pusher.isKinematic = false;
        pusher.useGravity = false;
        c.push(pusher);
        steps(25);  // half a second
        EXPECT_NEAR(obj("Pusher").position().x, -3.0f, 0.1f);
        EXPECT_NEAR(obj("Pusher").position().y, 0.6f, 1e-3f);
    }
}

TEST_F(ComponentWorld, JointedRagdollPrefabFallsAndStaysTogether) {
    load("Bodies");
    phys->setLayerCollision(8, 8, false);
    Object* tmpl = world.prefab("Ragdoll");
    ASSERT_NE(tmpl, nullptr);
    Object* doll = world.instantiate(*tmpl, Vec3(5, 2, 5), identityQuat());
    ASSERT_NE(doll, nullptr);
    const char* parts[] = {"Pelvis", "Chest", "Head", "LeftThigh", "LeftShin", "RightThigh"};
    const std::pair<const char*, const char*> links[] = {
        {"Chest", "Pelvis"}, {"Head", "Chest"}, {"LeftThigh", "Pelvis"}, {"LeftShin", "LeftThigh"}, {"RightThigh", "Pelvis"}};
    auto at = [&](const char* n) { return doll->findChild(n)->position(); };
    std::vector<float> rest;
    for (auto [a, b] : links) rest.push_back(glm::length(at(a) - at(b)));
    const float startY = at("Pelvis").y;
    // A push on the chest so that it folds, not only drops.
    doll->findChild("Chest")->getComponent<Rigidbody>()->addForce({2, 0, 0}, ForceMode::VelocityChange);
    float worst = 0;
    for (int i = 0; i < 200; ++i) {
        steps(1);
        for (size_t k = 0; k < std::size(links); ++k)
            worst = std::max(worst, std::fabs(glm::length(at(links[k].first) - at(links[k].second)) - rest[k]));
    }
    EXPECT_LT(at("Pelvis").y, startY - 1.5f) << "the ragdoll fell";
    for (const char* p : parts) EXPECT_GT(at(p).y, -0.05f) << p << " went through the floor";
    EXPECT_LT(worst, 0.12f) << "jointed parts drifted apart";
    for (const char* p : parts) EXPECT_LT(glm::length(at(p) - at("Pelvis")), 1.2f) << p;
}

}  // namespace
}  // namespace physics_test
