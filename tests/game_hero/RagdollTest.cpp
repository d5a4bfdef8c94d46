// The shipped hero prefabs going limp and getting up again, and the feet and aim IK passes, in a
// small yard with real data: floor, a 0.3 step, the touch controls and the camera.
#include "HeroTestWorld.h"
#include "app/Runtime.h"
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/present/Figure.h"
#include "engine/present/Ragdoll.h"
#include "game/hero/HeroCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace engine;
using game::HeroCtrl;

class RagdollWorld : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        registerPhysicsComponents();
        app::Options opts;
        opts.headless = true;
        opts.prefs = ::testing::TempDir() + "ragdoll_tests.prefs.json";
        rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        ASSERT_TRUE(rt->init(err)) << err;
        world().scenes().registerScene("RagdollYard", std::string(HERO_TEST_DATA) + "/scenes/RagdollYard.json");
        ASSERT_TRUE(world().scenes().loadNow("RagdollYard")) << world().scenes().lastErrors().joined();
        ErrorList errors;
        Object* tpl = world().prefab(GetParam(), &errors);
        ASSERT_NE(tpl, nullptr) << errors.joined();
        heroObj = world().instantiate(*tpl, Vec3(0), identityQuat());
        ASSERT_NE(heroObj, nullptr);
        hero = heroObj->getComponent<HeroCtrl>();
        anim = heroObj->getComponent<Animator>();
        body = heroObj->getComponent<Rigidbody>();
        rig = heroObj->getComponent<Ragdoll>();
        camera = world().find("Main Camera");
        ASSERT_TRUE(hero && anim && body && rig && camera);
        frames(5);  // created, rigged and settled on the floor
        ASSERT_TRUE(rig->built());
        pelvis = hero->pelvis();
        ASSERT_NE(pelvis, nullptr);
        pelvisBody = pelvis->getComponent<Rigidbody>();
        ASSERT_NE(pelvisBody, nullptr);
    }
    void TearDown() override { rt.reset(); }

    World& world() { return rt->world(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(world().time().fixedDeltaTime());
    }
    void tapKey(const std::string& key) {
        std::string err;
        ASSERT_TRUE(input(world()).tapKey(key, err)) << err;
    }
    void axis(const std::string& name, float value) {
        std::string err;
        ASSERT_TRUE(input(world()).setAxis(name, value, err)) << err;
    }
    void place(const Vec3& position, float yaw = 0) {
        heroObj->setRotation(fromEuler(Vec3(0, yaw, 0)));
        body->setPosition(position);
        body->setVelocity(Vec3(0));
    }
    // Runs frames until the hero is in `state`; false when it is not within `maxFrames`.
    bool runUntil(HeroCtrl::BaseState state, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (hero->baseState == state) return true;
            frames(1);
        }
        return hero->baseState == state;
    }
    // Every rig bone: simulated (dynamic and solid) or riding the animation (kinematic triggers).
    void expectRigSimulated(bool on) {
        int bodies = 0;
        for (Object* o : heroObj->children()) {
            auto* b = o->getComponent<Rigidbody>();
            if (!b) continue;
            ++bodies;
            EXPECT_EQ(o->layer(), HeroCtrl::kRagdollLayer) << o->name();
            EXPECT_EQ(b->isKinematic, !on) << o->name();
            for (auto* c : o->getComponents<Collider>()) EXPECT_EQ(c->isTrigger, !on) << o->name();
        }
        EXPECT_EQ(bodies, 11);
        EXPECT_EQ(heroObj->getComponent<Figure>()->ragdoll, on);
    }

    std::unique_ptr<app::Runtime> rt;
    Object* heroObj = nullptr;
    HeroCtrl* hero = nullptr;
    Animator* anim = nullptr;
    Rigidbody* body = nullptr;
    Ragdoll* rig = nullptr;
    Object* camera = nullptr;
    Object* pelvis = nullptr;
    Rigidbody* pelvisBody = nullptr;
};

INSTANTIATE_TEST_SUITE_P(ShippedPrefabs, RagdollWorld, ::testing::Values("Hero", "PlayerPlain"));

// ----- no state is a dead end --------------------------------------------------------------------

TEST_P(RagdollWorld, TheFlyKeyTakesOffAndTheSecondPressComesBackOnFoot) {
    ASSERT_TRUE(hero->animCtrl.fly);
    ASSERT_TRUE(hero->canFly);
    tapKey("z");
    frames(1);
    ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::Fly);
    EXPECT_FALSE(body->useGravity);
    frames(30);
    tapKey("z");
    frames(1);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_TRUE(body->useGravity);
    // Back under gravity it comes down to the yard and keeps its feet.
    frames(240);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_TRUE(hero->Grounded());
    EXPECT_TRUE(anim->enabled());
}

TEST_P(RagdollWorld, TheFlyKeyWithoutAFlightControllerLeavesTheHeroOnItsFeet) {
    // A prefab a designer made without a flight controller.
    hero->animCtrl.fly = {};
    const float y0 = heroObj->position().y;
    tapKey("z");
    frames(1);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FALSE(anim->getBool("Jump"));
    frames(150);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_NEAR(heroObj->position().y, y0, 0.05f);
    EXPECT_TRUE(hero->Grounded());
    EXPECT_TRUE(anim->enabled());
}

TEST_P(RagdollWorld, AFortyMetreDropFallsLimpLandsAndStandsUpAgain) {
    place(Vec3(0, 40, 0));
    ASSERT_TRUE(runUntil(HeroCtrl::BaseState::PhysX, 300)) << "y = " << heroObj->position().y;
    // The fall state took over well before the ground.
    EXPECT_GT(heroObj->position().y, 5.0f);
    EXPECT_FALSE(anim->enabled());
    EXPECT_TRUE(body->isKinematic);
    expectRigSimulated(true);

    ASSERT_TRUE(runUntil(HeroCtrl::BaseState::Base, 1500)) << "pelvis at " << pelvis->position().y;
    // It gets up where the body lay on the floor.
    EXPECT_LT(heroObj->position().y, 0.6f);
    EXPECT_GT(heroObj->position().y, -0.05f);
    EXPECT_TRUE(anim->getBool("StandUp"));
    const int variant = anim->getInt("RandomM");
    EXPECT_TRUE(variant == 0 || variant == 1) << variant;
    expectRigSimulated(false);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(heroObj->getComponent<CapsuleCollider>()->enabled());

    bool stoodUp = false;
    for (int i = 0; i < 30 && !stoodUp; ++i) {
        frames(1);
        stoodUp = anim->currentState(0).isTag("StandUp");
    }
    EXPECT_TRUE(stoodUp);
    frames(150);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_TRUE(anim->currentState(0).isTag("MoveTree")) << anim->currentState(0).fullName;
    EXPECT_EQ(anim->getInt("RandomM"), 3);
    EXPECT_FALSE(anim->getBool("StandUp"));
    EXPECT_TRUE(hero->Grounded());
    EXPECT_NEAR(heroObj->position().y, 0.0f, 0.1f);
}

// ----- falling into the ragdoll ------------------------------------------------------------------

struct FallCase {
    float normalizedTime;
    bool ragdoll;
};

TEST_P(RagdollWorld, AFallStatePastStartRagTimeStartsTheRagdollAndEarlierDoesNot) {
    for (const FallCase c : {FallCase{0.35f, false}, FallCase{0.45f, true}}) {
        SCOPED_TRACE(c.normalizedTime);
        place(Vec3(0, 30, 0));
        anim->play("Fall", 0, c.normalizedTime);
        frames(2);
        EXPECT_EQ(hero->baseState == HeroCtrl::BaseState::PhysX, c.ragdoll);
        EXPECT_EQ(anim->enabled(), !c.ragdoll);
        if (c.ragdoll) break;
    }
}

TEST_P(RagdollWorld, StartRagdollSetByAnotherBehaviourThrowsTheBodyAtTheNextStep) {
    // As a guard's script or a trap would: no fall state plays, the hero stands and runs.
    ASSERT_FALSE(anim->currentState(0).isTag("Fall"));
    axis("Vertical", 1);
    frames(10);
    const Vec3 forward = heroObj->forward();
    hero->startRagdoll = true;
    frames(1);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::PhysX);
    EXPECT_FALSE(hero->startRagdoll);
    EXPECT_FALSE(anim->enabled());
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(heroObj->getComponent<CapsuleCollider>()->enabled());
    EXPECT_FALSE(physics(world()).layerCollision(HeroCtrl::kRagdollLayer, HeroCtrl::kRagdollLayer));
    expectRigSimulated(true);
    // Thrown along the stick (2 per unit forward) and down by 3; one step of gravity and joints on.
    const Vec3 u = pelvisBody->velocity();
    EXPECT_GT(glm::dot(u, forward), 1.2f);
    EXPECT_LT(u.y, -2.5f);
    // The hero rides on the pelvis from now on: each step it lands where the body put the pelvis
    // last, and the other bones stay where they are.
    // The first of these steps lifts the hero from its feet to its hips; the head, hanging off the
    // hero like every bone, must not be lifted with it.
    for (int i = 0; i < 3; ++i) {
        const Vec3 p = pelvis->position();
        const Vec3 head = rig->boneObject("Head")->position();
        frames(1);
        EXPECT_LT(glm::length(heroObj->position() - p), 1e-4f);
        EXPECT_LT(rig->boneObject("Head")->position().y - head.y, 0.1f);
    }
}

TEST_P(RagdollWorld, WithoutCanRagdollNeitherRequestNorFallStateStartsIt) {
    hero->canRagdoll = false;
    hero->startRagdoll = true;
    frames(2);
    place(Vec3(0, 30, 0));
    anim->play("Fall", 0, 0.9f);
    frames(2);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_TRUE(anim->enabled());
    expectRigSimulated(false);
}

// The test yard's hero has no rig: going limp with nothing to fall would leave it hanging frozen.
class RiglessHero : public hero_test::HeroWorld {};

TEST_F(RiglessHero, WithoutAPelvisBodyTheHeroKeepsItsFeet) {
    ASSERT_EQ(hero->pelvis(), nullptr);
    hero->startRagdoll = true;
    frames(2);
    EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    EXPECT_FALSE(hero->startRagdoll);
    EXPECT_TRUE(anim->enabled());
    EXPECT_FALSE(body->isKinematic);
}

// ----- lying and getting up ----------------------------------------------------------------------

struct RestCase {
    float angle;       // between (pelvis forward - up) and pelvis forward, degrees
    int variant;       // "RandomM" and the stand-up clip
    float side;        // the hero turns towards pelvis right × side
    const char* clip;  // the stand-up state it plays
};

TEST_P(RagdollWorld, AtRestTheFortyDegreeRuleChoosesTheStandUpAndTheHeading) {
    const RestCase cases[] = {
        {50, 0, 1, "Base Layer.StandUp.StandUpBack"},
        {10, 1, -1, "Base Layer.StandUp.StandUpFront"},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.angle);
        place(Vec3(0, 0, 0), 0);
        frames(40);
        hero->startRagdoll = true;
        frames(1);
        ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::PhysX);
        // The body lies still with its pelvis turned about the world x axis, so its right stays +x:
        // forward = (0, -sin phi, cos phi), whose angle to up is 180 - 2a.
        const float cosUp = std::cos((180.0f - 2.0f * c.angle) * kDeg2Rad);
        const float phi = -std::asin(cosUp) * kRad2Deg;
        pelvis->setPositionAndRotation(Vec3(0, 0.2f, 0), angleAxis(phi, Vec3(1, 0, 0)));
        pelvisBody->setVelocity(Vec3(0));
        pelvisBody->setAngularVelocity(Vec3(0));
        frames(1);
        ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
        EXPECT_EQ(anim->getInt("RandomM"), c.variant);
        EXPECT_TRUE(anim->getBool("StandUp"));
        EXPECT_TRUE(anim->enabled());
        EXPECT_NEAR(glm::dot(heroObj->forward(), Vec3(c.side, 0, 0)), 1.0f, 1e-3f);
        EXPECT_NEAR(glm::dot(heroObj->up(), Vec3(0, 1, 0)), 1.0f, 1e-4f);
        expectRigSimulated(false);
        frames(15);
        EXPECT_EQ(anim->currentState(0).fullName, c.clip);
        EXPECT_EQ(anim->getInt("RandomM"), 3);
        frames(100);  // back on its feet before the next case
    }
}

TEST_P(RagdollWorld, StillSlidingTheClimbKeyOrAnEndRequestStandsUpAtOnceWithVariantOne) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "climb key" : "endRagdoll");
        place(Vec3(0, 0, 0), 0);
        frames(40);
        hero->startRagdoll = true;
        frames(1);
        ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::PhysX);
        frames(1);
        ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::PhysX);
        ASSERT_GT(glm::length(pelvisBody->velocity()), hero->endRagForce);
        if (byKey)
            tapKey("e");
        else
            hero->endRagdoll = true;
        frames(1);
        EXPECT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
        EXPECT_EQ(anim->getInt("RandomM"), 1);
        EXPECT_TRUE(anim->getBool("StandUp"));
        EXPECT_FALSE(hero->endRagdoll);
        expectRigSimulated(false);
        frames(120);
    }
}

// ----- feet and aim IK ---------------------------------------------------------------------------

TEST_P(RagdollWorld, FeetIkLowersTheBodyByTheStepTimesTheWeightAndLeavesLevelGroundAlone) {
    struct Case {
        const char* name;
        Vec3 at;
        float step;  // 0: level ground, no IK
    };
    const Figure& fig = *heroObj->getComponent<Figure>();
    const float hipY = fig.shoeSize.y + fig.lowerLeg.x + fig.upperLeg.x;
    // Held in place, so the right foot can stand on the step while the capsule stays on the floor.
    body->isKinematic = true;
    for (const Case c : {Case{"step", Vec3(10, 0, 10), 0.3f}, Case{"level", Vec3(0, 0, 0), 0.0f}}) {
        SCOPED_TRACE(c.name);
        place(c.at, 0);
        heroObj->setPosition(c.at);
        anim->setLayerWeight(1, 0);
        frames(1);
        // At rest the blend rises by the frame time + 0.1 a pass.
        const float dt = world().time().fixedDeltaTime();
        EXPECT_NEAR(anim->layerWeight(1), dt + 0.1f, 1e-4f);
        frames(12);
        ASSERT_FLOAT_EQ(anim->layerWeight(1), 1.0f);
        const IkGoals& ik = anim->ikGoals();
        if (c.step == 0) {
            EXPECT_FALSE(ik.hasBodyPosition);
            EXPECT_EQ(ik[IkGoal::LeftFoot].positionWeight, 0);
            EXPECT_EQ(ik[IkGoal::RightFoot].positionWeight, 0);
            continue;
        }
        ASSERT_TRUE(ik.hasBodyPosition);
        EXPECT_NEAR(ik.bodyPosition.y, c.at.y + hipY - c.step, 1e-3f);
        EXPECT_FLOAT_EQ(ik[IkGoal::LeftFoot].positionWeight, 1);
        EXPECT_FLOAT_EQ(ik[IkGoal::RightFoot].positionWeight, 1);
        // The left ray looks down beside the step, the right one onto it, each right/4.5 out.
        EXPECT_NEAR(ik[IkGoal::LeftFoot].position.y, 0.09f, 1e-3f);
        EXPECT_NEAR(ik[IkGoal::RightFoot].position.y, c.step + 0.09f, 1e-3f);
        EXPECT_NEAR(ik[IkGoal::LeftFoot].position.x, c.at.x - 1 / 4.5f, 1e-3f);
        EXPECT_NEAR(ik[IkGoal::RightFoot].position.x, c.at.x + 1 / 4.5f, 1e-3f);

        // Half way up the blend the body goes half as far down.
        anim->setLayerWeight(1, 0.5f);
        frames(1);
        EXPECT_NEAR(anim->ikGoals().bodyPosition.y, c.at.y + hipY - c.step * 0.5f, 1e-3f);
        EXPECT_FLOAT_EQ(anim->ikGoals()[IkGoal::LeftFoot].positionWeight, 0.5f);
    }
}

TEST_P(RagdollWorld, FeetIkBlendFallsFastWithTheStickAndIsOffWhenSwitchedOff) {
    body->isKinematic = true;
    place(Vec3(10, 0, 10), 0);
    heroObj->setPosition(Vec3(10, 0, 10));
    frames(15);
    ASSERT_FLOAT_EQ(anim->layerWeight(1), 1.0f);
    axis("Horizontal", 0.5f);
    frames(1);
    EXPECT_NEAR(anim->layerWeight(1), 1.0f - (world().time().fixedDeltaTime() + 0.2f), 1e-4f);
    axis("Horizontal", 0);
    hero->useIdleFeetPlacement = false;
    frames(1);
    EXPECT_EQ(anim->layerWeight(1), 0.0f);
    EXPECT_FALSE(anim->ikGoals().hasBodyPosition);
}

TEST_P(RagdollWorld, AfterAFlightTheFeetBlendRisesAgainAndTheAimLayerKeepsItsWeight) {
    // The swap to the flight controller and back starts the layers at the controller's own weights
    // (feet 0, aim 1); standing on the ground the feet blend climbs back to full by itself.
    ASSERT_FLOAT_EQ(anim->layerWeight(1), 1.0f);
    tapKey("z");
    frames(1);
    ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::Fly);
    frames(30);
    tapKey("z");
    frames(1);
    ASSERT_EQ(hero->baseState, HeroCtrl::BaseState::Base);
    frames(240);
    ASSERT_TRUE(hero->Grounded());
    ASSERT_TRUE(hero->stateSnapshot().isTag("MoveTree"));
    EXPECT_FLOAT_EQ(anim->layerWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(anim->layerWeight(2), 1.0f);
}

TEST_P(RagdollWorld, AimIkLooksAlongTheCameraOnlyWithAWeaponDrawn) {
    camera->setRotation(fromEuler(Vec3(-30, 20, 0)));  // looking up
    frames(2);
    EXPECT_EQ(anim->ikGoals().lookAt.weight, 0.0f);

    hero->baseState = HeroCtrl::BaseState::Combat;
    frames(1);
    const LookAtState& look = anim->ikGoals().lookAt;
    const Vec3 want = camera->position() + camera->forward() * 22.0f;
    EXPECT_LT(glm::length(look.position - want), 1e-3f);
    EXPECT_FLOAT_EQ(look.weight, 1.0f);
    EXPECT_FLOAT_EQ(look.bodyWeight, 0.5f);
    EXPECT_FLOAT_EQ(look.headWeight, 0.7f);
    EXPECT_FLOAT_EQ(look.eyesWeight, 0.0f);
    EXPECT_FLOAT_EQ(look.clampWeight, 0.5f);

    // During a forward dash the upper body is left to the dash.
    hero->baseState = HeroCtrl::BaseState::Base;
    anim->play("Evade.Evade_F", 0, 0.1f);
    frames(1);
    ASSERT_TRUE(hero->stateSnapshot().isName("Evade.Evade_F"));
    hero->baseState = HeroCtrl::BaseState::Combat;
    frames(1);
    EXPECT_EQ(anim->ikGoals().lookAt.weight, 0.0f);
}

}  // namespace
