// The hero in water and in the air, with the game's own water prefab and its swimming and flying
// controllers: which volumes count as water, buoyancy, diving, wading, flight, the bounce off the
// ground and the body tilt.
#include "HeroTestWorld.h"

#include "engine/anim/AnimAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/MeshRenderer.h"

#include <cmath>
#include <string>

namespace hero_test {
namespace {

using namespace engine;
using State = game::HeroCtrl::BaseState;

constexpr float kStep = 0.02f;  // one test frame is one physics step

// The speed a velocity set by the hero keeps after the one step of drag that follows it.
float afterDrag(float speed, float drag) { return speed / (1 + drag * kStep); }

class HeroWater : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        if (HasFatalFailure()) return;
        // The water and the controllers are the shipped ones; the yard and the hero stay the test's.
        const std::string testData = world().env().dataDir;
        world().env().dataDir = IRONYARD_DATA_DIR;
        ErrorList errors;
        water = world().prefab("WaterTrigger", &errors);
        std::string err;
        swimCtrl = loadController("HeroSwim", err);
        ASSERT_TRUE(swimCtrl) << err;
        flyCtrl = loadController("HeroFly", err);
        ASSERT_TRUE(flyCtrl) << err;
        world().env().dataDir = testData;
        ASSERT_NE(water, nullptr) << errors.joined();

        hero->animCtrl.baseC = anim->controller;
        hero->animCtrl.swim = {"HeroSwim", swimCtrl};
        hero->animCtrl.fly = {"HeroFly", flyCtrl};
        hero->baseDrag = 0.25f;
    }

    // A volume of the water prefab standing on the yard floor, `depth` deep, its surface at y = depth.
    Object* pool(const Vec3& centre, float depth, const std::string& name = "WaterTrigger") {
        Object* o = world().instantiate(*water, Vec3(centre.x, depth / 2, centre.z), identityQuat());
        o->setName(name);
        o->setLocalScale(Vec3(10, depth, 10));
        o->getComponent<BoxCollider>()->refresh();
        return o;
    }

    // Into a deep pool, floating mid-water, the swimming controller playing.
    void swimIn(float feetHeight) {
        if (!deep) deep = pool(kDeep, 5);
        place(Vec3(kDeep.x, feetHeight, kDeep.z));
        frames(1);
        ASSERT_EQ(hero->baseState, State::Swim);
        place(Vec3(kDeep.x, feetHeight, kDeep.z));
    }

    // Airborne in flight: taken off with the fly key, then put where the test wants it.
    void flyAt(const Vec3& p) {
        tapKey("z");
        frames(1);
        ASSERT_EQ(hero->baseState, State::Fly);
        place(p);
    }

    float hipsTurn() const { return angleBetween(anim->bonePose().at("Hips"), identityQuat()); }

    const Vec3 kDeep{0, 0, 32};
    const Vec3 kShallow{20, 0, 32};
    Object* water = nullptr;
    Object* deep = nullptr;
    std::shared_ptr<const AnimatorController> swimCtrl, flyCtrl;
};

// ----- which volumes are water -------------------------------------------------------------------

struct VolumeCase {
    const char* label;
    const char* volumeName;
    bool canSwim;
    State before;
    bool swims;
};

class WaterVolumes : public HeroWater, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(WaterVolumes, OnlyWaterTriggersStartSwimmingAndOnlyOutsideTheRagdoll) {
    const VolumeCase& c = GetParam();
    hero->canSwim = c.canSwim;
    pool(kDeep, 5, c.volumeName);
    hero->baseState = c.before;
    place(Vec3(kDeep.x, 1, kDeep.z));
    frames(1);
    if (c.swims) {
        EXPECT_EQ(hero->baseState, State::Swim);
        EXPECT_FALSE(body->useGravity);
        EXPECT_FLOAT_EQ(hero->waterSurface(), 5);
        EXPECT_NEAR(body->velocity().y, -5, 1e-3f) << "the hero plunges in";
        EXPECT_EQ(anim->currentState(0).fullName, "Base Layer.SwimTree");
    } else {
        EXPECT_EQ(hero->baseState, c.before);
        EXPECT_TRUE(body->useGravity);
        EXPECT_FLOAT_EQ(hero->waterSurface(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, WaterVolumes,
    ::testing::Values(VolumeCase{"Water", "WaterTrigger", true, State::Base, true},
                      VolumeCase{"WhileClimbing", "WaterTrigger", true, State::Climb, true},
                      VolumeCase{"OtherName", "Fountain", true, State::Base, false},
                      VolumeCase{"OtherCase", "watertrigger", true, State::Base, false},
                      VolumeCase{"NumberedCopy", "WaterTrigger (1)", true, State::Base, false},
                      VolumeCase{"SwimmingOff", "WaterTrigger", false, State::Base, false},
                      VolumeCase{"Ragdoll", "WaterTrigger", true, State::PhysX, false}),
    [](const ::testing::TestParamInfo<VolumeCase>& i) { return std::string(i.param.label); });

TEST_F(HeroWater, LeavingTheWaterPutsTheHeroBackOnItsFeet) {
    swimIn(1);
    place(Vec3(0, 0, 0));
    frames(2);
    EXPECT_EQ(hero->baseState, State::Base);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(hero->waterSurface(), 0);
    EXPECT_FLOAT_EQ(body->drag, 0.25f) << "the ground's drag comes back";
    EXPECT_EQ(anim->currentState(0).fullName, "Base Layer.Move") << "the ground controller is back";
}

TEST_F(HeroWater, AHandInOrOutOfTheWaterIsNotTheBody) {
    // A sensor on a child of the hero, as the fists are: it rides on the hero's body.
    Object* hand = world().createObject("TestHand", heroObj);
    hand->addComponent<SphereCollider>()->isTrigger = true;
    hand->getComponent<SphereCollider>()->radius = 0.1f;
    pool(kDeep, 5);
    // The hero beside the pool, held kinematic as on a climbing hold (the only time a sensor riding
    // on it meets the water's), its hand reaching in: still on foot.
    place(Vec3(kDeep.x, 0, kDeep.z - 5.8f));
    body->isKinematic = true;
    hand->setLocalPosition(Vec3(0, 1, 1.2f));
    frames(2);
    EXPECT_EQ(hero->baseState, State::Base);
    EXPECT_TRUE(body->useGravity);
    body->isKinematic = false;
    // Swimming, the hand lifted out of the water above the surface: still swimming.
    swimIn(1);
    hand->setLocalPosition(Vec3(0, 4.5f, 0));
    frames(2);
    EXPECT_EQ(hero->baseState, State::Swim);
    EXPECT_FALSE(body->useGravity);
}

TEST_F(HeroWater, RagdollLeavingTheWaterIsIgnored) {
    swimIn(1);
    hero->baseState = State::PhysX;
    place(Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(hero->baseState, State::PhysX);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FLOAT_EQ(hero->waterSurface(), 5);
}

TEST_F(HeroWater, MissingControllersKeepTheStateButNotTheGravity) {
    hero->animCtrl.swim = {};
    pool(kDeep, 5);
    place(Vec3(kDeep.x, 1, kDeep.z));
    frames(1);
    EXPECT_EQ(hero->baseState, State::Base);
    EXPECT_FALSE(body->useGravity);
    EXPECT_NEAR(body->velocity().y, -5, 1e-3f);

    hero->animCtrl.swim = {"HeroSwim", swimCtrl};
    hero->animCtrl.baseC = {};
    place(Vec3(0, 0, 0));
    frames(1);
    place(Vec3(kDeep.x, 1, kDeep.z));
    frames(1);
    ASSERT_EQ(hero->baseState, State::Swim);
    place(Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(hero->baseState, State::Swim);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(hero->waterSurface(), 0);
}

// ----- buoyancy ----------------------------------------------------------------------------------

TEST_F(HeroWater, BuoyancyEasesTowardsTheLiftBelowFloatingDepthAndAgainstItAbove) {
    struct Case {
        float depth, expectY;
    };
    // One step from rest: eased by 2 × dt towards ±2, then one step of water drag.
    const float eased = afterDrag(2 * 2 * kStep, 1.4f);
    for (const Case c : {Case{4, eased}, Case{1.7f, eased}, Case{1.5f, -eased}, Case{0.5f, -eased}}) {
        SCOPED_TRACE(c.depth);
        swimIn(5 - c.depth);
        frames(1);
        EXPECT_NEAR(body->velocity().y, c.expectY, 1e-4f);
        EXPECT_NEAR(body->velocity().x, 0, 1e-5f);
        EXPECT_NEAR(body->velocity().z, 0, 1e-5f);
    }
}

TEST_F(HeroWater, AtRestTheHeroSettlesAtFloatingDepth) {
    swimIn(0.5f);  // 4.5 below the surface
    frames(8 * 50);
    float lo = 100, hi = -100;
    for (int i = 0; i < 100; ++i) {
        frames(1);
        const float depth = hero->waterSurface() - heroObj->position().y;
        lo = std::min(lo, depth);
        hi = std::max(hi, depth);
    }
    EXPECT_NEAR(lo, 1.6f, 0.05f);
    EXPECT_NEAR(hi, 1.6f, 0.05f);
    EXPECT_NEAR(anim->getFloat("WaterLevel"), hero->waterSurface() - heroObj->position().y, 0.05f);
}

// ----- swimming ----------------------------------------------------------------------------------

TEST_F(HeroWater, UnderWaterTheHeroSwimsWhereTheCameraLooks) {
    struct Case {
        float pitch, yaw, drag;
        Vec3 dir;
    };
    // Without drag the swimming speed itself shows; with the water's drag one step of it follows.
    for (const Case c : {Case{90, 0, 1.4f, {0, -1, 0}}, Case{90, 0, 0, {0, -1, 0}},
                         Case{45, 0, 1.4f, {0, -0.7071f, 0.7071f}}, Case{0, 90, 1.4f, {1, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " drag " << c.drag);
        hero->waterDrag = c.drag;
        setCameraYaw(c.yaw, c.pitch);
        swimIn(2.5f);  // 2.5 below the surface, 2.5 above the floor
        axis("Vertical", 1);
        frames(1);
        const Vec3 from = heroObj->position();
        frames(10);
        const Vec3 vel = body->velocity();
        EXPECT_NEAR(glm::length(vel), afterDrag(2.5f, c.drag), 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(vel), c.dir), 0.9999f);
        const Vec3 moved = heroObj->position() - from;
        EXPECT_NEAR(glm::length(moved), 10 * kStep * afterDrag(2.5f, c.drag), 0.01f);
        axis("Vertical", 0);
    }
}

TEST_F(HeroWater, AtTheSurfaceTheStrokeGoesForwardWhileTheLiftHoldsTheHeroDown) {
    setCameraYaw(0, 0);
    swimIn(5 - 1.0f);  // 1 below the surface, far off the bottom
    axis("Vertical", 1);
    frames(1);
    // Buoyancy eases towards -lift, then the stroke towards forward - lift, each by 2 × dt.
    const float t = 2 * kStep;
    const Vec3 buoyed(0, -2 * t, 0);
    const Vec3 stroked = buoyed + (Vec3(0, -2, 1) - buoyed) * t;
    const Vec3 expected = stroked / (1 + 1.4f * kStep);
    EXPECT_NEAR(body->velocity().z, expected.z, 1e-4f) << "forward, not back towards the camera";
    EXPECT_NEAR(body->velocity().y, expected.y, 1e-4f);
    EXPECT_NEAR(body->velocity().x, 0, 1e-5f);
}

TEST_F(HeroWater, DivingInPutsADrawnWeaponAway) {
    tapKey("c");
    frames(10);
    ASSERT_EQ(hero->baseState, State::Combat);
    auto* hand = world().findPath("Hero/SwordHand")->getComponent<MeshRenderer>();
    auto* back = world().findPath("Hero/SwordBack")->getComponent<MeshRenderer>();
    ASSERT_TRUE(hand->enabled());
    pool(kDeep, 5);
    place(Vec3(kDeep.x, 1, kDeep.z));
    frames(1);
    EXPECT_EQ(hero->baseState, State::Swim);
    frames(25);
    EXPECT_FALSE(hand->enabled());
    EXPECT_TRUE(back->enabled());
    EXPECT_FALSE(anim->getBool("Sword"));
}

TEST_F(HeroWater, ShallowWaterOnTheBottomWadesAlongTheHerosForward) {
    setCameraYaw(0, 45);  // looking down: the wade ignores it
    pool(kShallow, 1);
    place(Vec3(kShallow.x, 0, kShallow.z));
    frames(30);
    ASSERT_EQ(hero->baseState, State::Swim);
    ASSERT_TRUE(hero->Grounded());
    axis("Vertical", 1);
    frames(1);
    const Vec3 from = heroObj->position();
    frames(10);
    EXPECT_NEAR(body->velocity().z, afterDrag(2.5f, 1.4f), 0.01f);
    EXPECT_NEAR(body->velocity().y, 0, 0.01f);
    EXPECT_NEAR(heroObj->position().y, from.y, 0.01f);
    EXPECT_NEAR(heroObj->position().z - from.z, 10 * kStep * afterDrag(2.5f, 1.4f), 0.01f);
    EXPECT_EQ(anim->currentState(0).tag, "Wade");
}

// ----- flying ------------------------------------------------------------------------------------

TEST_F(HeroWater, TakeOffAndLandingWithTheFlyKey) {
    tapKey("z");
    frames(1);
    EXPECT_EQ(hero->baseState, State::Fly);
    EXPECT_FALSE(body->useGravity);
    EXPECT_GT(body->velocity().y, 4.5f);
    EXPECT_EQ(anim->currentState(0).tag, "TakeOff");
    frames(50);
    EXPECT_EQ(anim->currentState(0).tag, "Fly");
    EXPECT_GT(heroObj->position().y, 1) << "hovering with gravity off";

    tapKey("z");
    frames(1);
    EXPECT_EQ(hero->baseState, State::Base);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 0.25f);
    frames(100);
    EXPECT_NEAR(heroObj->position().y, 0, 0.05f) << "the hero falls back to the floor";
}

TEST_F(HeroWater, FlyingGoesAlongTheCameraAtFlySpeed) {
    struct Case {
        float pitch, yaw, drag;
    };
    for (const Case c : {Case{0, 0, 1.4f}, Case{-30, 90, 1.4f}, Case{20, 0, 0}}) {
        SCOPED_TRACE(c.pitch);
        hero->flyDrag = c.drag;
        setCameraYaw(c.yaw, c.pitch);
        flyAt(Vec3(0, 20, 0));
        axis("Vertical", 1);
        frames(5);
        const Vec3 vel = body->velocity();
        EXPECT_NEAR(glm::length(vel), afterDrag(7.5f, c.drag), 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(vel), camera->forward()), 0.9999f);
        axis("Vertical", 0);
        tapKey("z");
        frames(1);
        place(Vec3(0, 0, 0));
        frames(2);
    }
}

TEST_F(HeroWater, RestingOnTheGroundInFlightBouncesBackUpAfterSixTenths) {
    flyAt(Vec3(0, 0, 0));
    setCameraYaw(0, 0);
    axis("Vertical", 1);
    frames(1);
    ASSERT_TRUE(hero->Grounded());
    float clock = hero->landingClock();
    int steps = 1;
    while (clock <= 0.6f) {
        clock += kStep;
        ++steps;
    }
    ASSERT_LT(steps, 40);
    frames(steps - 2);
    EXPECT_LT(body->velocity().y, 0.01f) << "still on the ground";
    EXPECT_LT(heroObj->position().y, 0.05f);
    frames(1);
    EXPECT_NEAR(body->velocity().y, afterDrag(22 * std::min(clock, 1.0f), 1.4f), 0.01f);
    EXPECT_GT(body->velocity().y, 13);
    EXPECT_FLOAT_EQ(hero->landingClock(), 0);
}

// ----- turning and the body tilt -----------------------------------------------------------------

TEST_F(HeroWater, TheStickTurnsTheSwimmerAndTheLookAxisTheFlier) {
    swimIn(2.5f);
    const float yaw0 = heroYaw();
    axis("Horizontal", 1);
    frames(10);
    EXPECT_NEAR(heroYaw() - yaw0, 10 * kStep * 55, 0.01f);
    axis("Horizontal", 0);

    place(Vec3(0, 0, 0));
    frames(2);
    ASSERT_EQ(hero->baseState, State::Base);
    flyAt(Vec3(0, 20, 0));
    const float yaw1 = heroYaw();
    axis("Mouse X", 0.5f);
    frames(10);
    EXPECT_NEAR(heroYaw() - yaw1, 10 * kStep * 0.5f * 55, 0.01f);
}

TEST_F(HeroWater, TiltFollowsTheCameraPitch) {
    struct Case {
        float pitch, target;
    };
    // Straight down is 180° from the hero's up (past 150: 140); level is 90 (0); 30° down is 120.
    hero->diveRotSpeed = 1 / kStep;  // so one frame reaches the target
    swimIn(2.5f);
    for (const Case c : {Case{90, 140}, Case{0, 0}, Case{30, 30}, Case{59, 59}, Case{61, 140}, Case{-30, -30}}) {
        SCOPED_TRACE(c.pitch);
        setCameraYaw(0, c.pitch);
        frames(1);
        EXPECT_NEAR(hero->bodyTilt(), c.target, 0.01f);
        if (c.target > 5)
            EXPECT_GT(hipsTurn(), c.target - 1) << "the drawn body pitches";
        else
            EXPECT_LT(hipsTurn(), 15) << "no tilt on the clip's own lean";
    }

    // At the real rate the tilt eases: one frame covers dt × speed of the way.
    hero->diveRotSpeed = 1;
    setCameraYaw(0, 90);
    frames(1);
    EXPECT_NEAR(hero->bodyTilt(), -30 + (140 + 30) * kStep, 0.01f);
}

TEST_F(HeroWater, TiltEasesBackToUprightOnTheGroundAndInFlight) {
    hero->flyRotSpeed = 1 / kStep;
    setCameraYaw(0, 90);
    flyAt(Vec3(0, 20, 0));
    frames(1);
    EXPECT_NEAR(hero->bodyTilt(), 140, 0.01f) << "flight tilts at flyRotSpeed";
    place(Vec3(0, 0, 0));
    frames(1);
    ASSERT_TRUE(hero->Grounded());
    EXPECT_NEAR(hero->bodyTilt(), 0, 0.01f);

    // Off the water and the air the tilt keeps its last value.
    place(Vec3(0, 20, 0));
    frames(1);
    tapKey("z");
    frames(1);
    ASSERT_EQ(hero->baseState, State::Base);
    const float kept = hero->bodyTilt();
    ASSERT_GT(kept, 100);
    frames(5);
    EXPECT_FLOAT_EQ(hero->bodyTilt(), kept);
    EXPECT_LT(hipsTurn(), 1) << "on foot the body is drawn as the ground clips pose it";
}

}  // namespace
}  // namespace hero_test
