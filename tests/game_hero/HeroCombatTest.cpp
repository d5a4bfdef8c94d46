// The hero with a weapon drawn: the draw and holster routines and their gates, the aim camera and
// reticle, the rifle shot through the screen centre, and the way back to the ground handler.
#include "HeroTestWorld.h"

#include "engine/audio/AudioSource.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchPad.h"
#include "engine/physics/Collider.h"
#include "engine/present/MeshRenderer.h"
#include "game/cameras/SmoothFollow.h"
#include "game/opponents/FightingScript.h"

#include <cmath>

namespace hero_test {
namespace {

using BS = game::HeroCtrl::BaseState;
using WS = game::HeroCtrl::WeaponState;

// One frame is one physics step of 0.02 s; a routine waiting t seconds from a step resumes in the
// frames around t / 0.02 later, so checks keep two frames clear of each edge.
constexpr int framesFor(float seconds) { return static_cast<int>(seconds / 0.02f + 0.5f); }

class CombatYard : public HeroWorld {
protected:
    CombatYard() { sceneName = "CombatYard"; }

    void SetUp() override {
        HeroWorld::SetUp();
        follow = camera->getComponent<game::SmoothFollow>();
        ASSERT_NE(follow, nullptr);
        target = world().find("Target")->getComponent<game::FightingScript>();
        mate = world().find("Mate")->getComponent<game::FightingScript>();
        ASSERT_TRUE(target && mate);
    }

    void selectRifle() {
        tapKey("q");
        frames(3);
        tapKey("q");
        frames(3);
        ASSERT_EQ(hero->weaponState, WS::Rifle);
    }
    bool shown(const char* path) { return world().findPath(path)->getComponent<engine::MeshRenderer>()->enabled(); }
    bool active(const char* path) { return world().findPath(path)->activeSelf(); }
    bool inShootState() const { return anim->currentState(0).isTag("Shoot") && !anim->isInTransition(0); }

    game::SmoothFollow* follow = nullptr;
    game::FightingScript* target = nullptr;
    game::FightingScript* mate = nullptr;
};

// ----- draw and holster -------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    bool rifle;
    bool holster;        // the second request, once drawn
    float modelsAfter;   // seconds until the models change
    float gateAfter;     // seconds until the next request is heard
    const char* appears;  // shown (sword) or activated (rifle) when the models change
    const char* goes;     // hidden or deactivated then
};

class DrawHolsterTiming : public CombatYard, public ::testing::WithParamInterface<DrawCase> {
protected:
    bool present(const char* path) { return GetParam().rifle ? active(path) : shown(path); }
};

TEST_P(DrawHolsterTiming, ModelsAndGate) {
    const DrawCase& c = GetParam();
    if (c.rifle) selectRifle();
    if (c.holster) {
        tapKey("c");
        frames(framesFor(1.2f));
        ASSERT_EQ(hero->baseState, BS::Combat);
        ASSERT_TRUE(hero->drawHolsterReady());
    }
    tapKey("c");
    frames(1);
    EXPECT_EQ(hero->baseState, c.holster ? BS::Base : BS::Combat);
    EXPECT_FALSE(hero->drawHolsterReady());
    EXPECT_FALSE(present(c.appears));
    EXPECT_TRUE(present(c.goes));

    frames(framesFor(c.modelsAfter) - 3);
    EXPECT_FALSE(present(c.appears)) << "changed before " << c.modelsAfter << " s";
    frames(4);
    EXPECT_TRUE(present(c.appears)) << "not changed after " << c.modelsAfter << " s";
    EXPECT_FALSE(present(c.goes));

    // A request while the gate is closed changes nothing.
    const BS before = hero->baseState;
    tapKey("c");
    frames(1);
    EXPECT_EQ(hero->baseState, before);
    EXPECT_FALSE(hero->drawHolsterReady());
    frames(framesFor(c.gateAfter - c.modelsAfter) - 4);
    EXPECT_FALSE(hero->drawHolsterReady()) << "gate open before " << c.gateAfter << " s";
    frames(4);
    EXPECT_TRUE(hero->drawHolsterReady()) << "gate shut after " << c.gateAfter << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, DrawHolsterTiming,
    ::testing::Values(DrawCase{"SwordDraw", false, false, 0.1f, 0.2f, "Hero/SwordHand", "Hero/SwordBack"},
                      DrawCase{"SwordHolster", false, true, 0.1f, 0.2f, "Hero/SwordBack", "Hero/SwordHand"},
                      DrawCase{"RifleDraw", true, false, 0.1f, 0.2f, "Hero/RifleHand", "Hero/RifleBack"},
                      DrawCase{"RifleHolster", true, true, 0.9f, 1.0f, "Hero/RifleBack", "Hero/RifleHand"}),
    [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

TEST_F(CombatYard, RifleCameraAndReticleGoAndComeBack) {
    selectRifle();
    engine::Object* origin = world().findPath("Hero/Origin");
    engine::Object* reticle = world().findPath("CrossHair");
    ASSERT_NE(reticle, nullptr);
    struct Expect {
        engine::Object* target;
        float height, distance, viewAngle;
        bool reticle;
    };
    const Expect drawn{origin, 0.5f, 1, 3, true}, holstered{heroObj, 1.8f, 1, 30, false};
    for (const Expect* e : {&drawn, &holstered, &drawn}) {
        tapKey("c");
        frames(framesFor(1.2f));
        EXPECT_EQ(follow->target.get(), e->target);
        EXPECT_FLOAT_EQ(follow->height, e->height);
        EXPECT_FLOAT_EQ(follow->distance, e->distance);
        EXPECT_FLOAT_EQ(follow->viewAngle, e->viewAngle);
        EXPECT_EQ(reticle->activeSelf(), e->reticle);
    }
}

TEST_F(CombatYard, TheAttackZoneShowsWhatAnAttackDoes) {
    hero->batHitTex.name = "bat";
    hero->shootTex.name = "shoot";
    hero->punchTex.name = "punch";
    engine::TouchPad* pad = world().find("Joystick")->getComponent<engine::TouchPad>();
    auto images = [pad] {
        const engine::TouchZone* z = pad->zone(engine::TouchControls::kAttackZone);
        return z->pressedImage + "/" + z->releasedImage;
    };
    tapKey("c");
    frames(framesFor(0.5f));
    EXPECT_EQ(images(), "bat/bat");
    tapKey("c");
    frames(framesFor(0.5f));
    EXPECT_EQ(images(), "punch/punch");

    selectRifle();
    tapKey("c");
    frames(1);
    EXPECT_EQ(images(), "shoot/shoot");
    // Fire1 is muted from the screen while the rifle comes up.
    EXPECT_FALSE(pad->zone(engine::TouchControls::kAttackZone)->reporting);
    frames(framesFor(0.3f));
    EXPECT_TRUE(pad->zone(engine::TouchControls::kAttackZone)->reporting);
    tapKey("c");
    frames(framesFor(1.2f));
    EXPECT_EQ(images(), "punch/punch");
}

TEST_F(CombatYard, JustHolsterPutsTheRifleAwayAndLeavesCameraAndReticle) {
    selectRifle();
    tapKey("c");
    frames(framesFor(0.5f));
    ASSERT_TRUE(param("Rifle"));
    // As the change into water does; staying in Combat would draw the weapon straight back.
    hero->baseState = BS::Swim;
    hero->StartJustHolster();
    frames(framesFor(0.9f) - 3);
    EXPECT_TRUE(active("Hero/RifleHand"));
    EXPECT_TRUE(param("Rifle"));
    frames(6);
    EXPECT_FALSE(active("Hero/RifleHand"));
    EXPECT_TRUE(active("Hero/RifleBack"));
    // The bool goes once the routine has run to its end, a tenth after the models.
    frames(framesFor(0.1f));
    EXPECT_FALSE(param("Rifle"));
    EXPECT_EQ(follow->target.get(), world().findPath("Hero/Origin"));
    EXPECT_FLOAT_EQ(follow->viewAngle, 3);
    EXPECT_TRUE(world().findPath("CrossHair")->activeSelf());
}

TEST_F(CombatYard, JustHolsterPutsTheSwordOnTheBack) {
    tapKey("c");
    frames(framesFor(0.5f));
    ASSERT_TRUE(shown("Hero/SwordHand"));
    hero->baseState = BS::Swim;
    hero->StartJustHolster();
    frames(framesFor(0.3f) + 3);
    EXPECT_FALSE(shown("Hero/SwordHand"));
    EXPECT_TRUE(shown("Hero/SwordBack"));
    frames(framesFor(0.1f) + 1);
    EXPECT_FALSE(param("Sword"));
    EXPECT_TRUE(hero->drawHolsterReady());
}

TEST_F(CombatYard, TheHandBladeStrikesOnlyWhileDrawn) {
    auto* blade = world().findPath("Hero/SwordHand")->getComponent<engine::Collider>();
    EXPECT_FALSE(blade->enabled());
    tapKey("c");
    frames(framesFor(0.3f));
    EXPECT_TRUE(blade->enabled());
    tapKey("c");
    frames(framesFor(0.3f));
    EXPECT_FALSE(blade->enabled());
}

// ----- back to the ground -----------------------------------------------------------------------

TEST_F(CombatYard, HolsteringGivesBackTheGroundHandler) {
    tapKey("c");
    frames(framesFor(0.5f));
    ASSERT_EQ(hero->baseState, BS::Combat);
    // Drawn, the hero still turns and cannot change weapon.
    const float yaw0 = heroYaw();
    axis("Horizontal", 1);
    frames(framesFor(1.0f));
    axis("Horizontal", 0);
    EXPECT_GT(std::fabs(heroYaw() - yaw0), 20.0f);
    tapKey("q");
    frames(3);
    EXPECT_EQ(hero->weaponState, WS::Sword);

    tapKey("c");
    frames(framesFor(0.5f));
    EXPECT_EQ(hero->baseState, BS::Base);
    EXPECT_FALSE(param("Sword"));
    tapKey("q");
    frames(3);
    EXPECT_EQ(hero->weaponState, WS::Bow);
}

TEST_F(CombatYard, GaitKeysInCombatGoByTheTreesTags) {
    tapKey("c");
    frames(framesFor(0.5f));
    tapKey("x");
    frames(framesFor(0.3f));
    EXPECT_TRUE(param("Walking"));
    EXPECT_TRUE(anim->currentState(0).isName("SwordTree.SwordWalk"));
    // The walk tree of the sword is not the ground's "WalkTree.TreeW", yet its tag takes the walk off.
    tapKey("x");
    frames(framesFor(0.3f));
    EXPECT_FALSE(param("Walking"));
    EXPECT_TRUE(anim->currentState(0).isName("SwordTree.SwordMove"));
    tapKey("v");
    frames(2);
    EXPECT_TRUE(param("Sneaking"));
    EXPECT_FALSE(param("Walking"));
}

// A scene may put the hero in Combat with a selection that has nothing to draw.
class CombatWithNothingDrawn : public CombatYard, public ::testing::WithParamInterface<WS> {};

TEST_P(CombatWithNothingDrawn, TheDrawButtonStillGoesBackOnFoot) {
    hero->weaponState = GetParam();
    hero->baseState = BS::Combat;
    frames(3);
    EXPECT_EQ(hero->baseState, BS::Combat);
    tapKey("c");
    frames(2);
    EXPECT_EQ(hero->baseState, BS::Base);
    EXPECT_FALSE(param("Sword"));
    EXPECT_FALSE(param("Rifle"));
}

std::string selectionName(const ::testing::TestParamInfo<WS>& i) {
    static const char* const names[] = {"None", "Sword", "Bow", "Rifle", "Pistol"};
    return names[static_cast<int>(i.param)];
}

INSTANTIATE_TEST_SUITE_P(Selections, CombatWithNothingDrawn, ::testing::Values(WS::None, WS::Bow, WS::Pistol),
                         selectionName);

// ----- swings -----------------------------------------------------------------------------------

TEST_F(CombatYard, ATapSwingsOnceAndAHeldButtonChainsTheCombo) {
    tapKey("c");
    frames(framesFor(0.5f));
    tapButton("Fire1");
    frames(framesFor(1.5f));
    EXPECT_FALSE(param("Attack1"));
    EXPECT_TRUE(anim->currentState(0).isName("SwordTree.SwordMove"));

    holdButton("Fire1", true);
    bool reached = false;
    for (int i = 0; i < framesFor(2.0f) && !reached; ++i) {
        frames(1);
        reached = anim->currentState(0).isName("SwordCombo_L.slash2.5");
    }
    holdButton("Fire1", false);
    EXPECT_TRUE(reached);
    frames(framesFor(1.0f));
    EXPECT_FALSE(param("Attack1"));
}

// ----- the rifle shot ---------------------------------------------------------------------------

TEST_F(CombatYard, HeldFireShootsOncePerStepWhileShootPlays) {
    selectRifle();
    tapKey("c");
    frames(framesFor(0.5f));
    const float start = target->health;

    holdButton("Fire1", true);
    int expected = 1;  // the shot that starts the attack
    int shootSteps = 0;
    frames(1);
    EXPECT_FLOAT_EQ(target->health, start - 1);
    for (int i = 0; i < framesFor(1.0f); ++i) {
        const bool shoots = inShootState();
        frames(1);
        if (shoots) {
            ++expected;
            ++shootSteps;
        }
        ASSERT_FLOAT_EQ(target->health, start - expected) << "step " << i;
    }
    EXPECT_GT(shootSteps, 40);

    // Released, the state ends and so does the fire.
    holdButton("Fire1", false);
    frames(framesFor(0.5f));
    EXPECT_FALSE(param("Attack1"));
    const float after = target->health;
    frames(10);
    EXPECT_FLOAT_EQ(target->health, after);
}

TEST_F(CombatYard, HeldFireFlashesTwoThirdsOfTheTimeAndTheFlashGoesWithTheBurst) {
    frames(framesFor(2.0f));
    selectRifle();
    tapKey("c");
    frames(framesFor(0.5f));
    holdButton("Fire1", true);
    frames(framesFor(0.3f));
    ASSERT_TRUE(inShootState());
    int lit = 0;
    const int n = framesFor(1.5f);
    for (int i = 0; i < n; ++i) {
        frames(1);
        if (shown("Hero/RifleHand/Muzzle")) ++lit;
    }
    // On for 0.1 s of every 0.15 s, give or take a step at each edge.
    EXPECT_GT(lit, n * 55 / 100);
    EXPECT_LT(lit, n * 80 / 100);
    holdButton("Fire1", false);
    frames(framesFor(0.5f));
    EXPECT_TRUE(anim->currentState(0).isTag("MoveTree"));
    EXPECT_FALSE(shown("Hero/RifleHand/Muzzle"));
}

TEST_F(CombatYard, AShotAtAPlayerOnlyFlashesAndSounds) {
    // Past the muzzle's starting delay, so the first shot shows its flash.
    frames(framesFor(2.0f));
    selectRifle();
    tapKey("c");
    frames(framesFor(0.5f));
    auto* sound = heroObj->getComponent<engine::AudioSource>();
    ASSERT_NE(sound, nullptr);

    // Turned to face the mate at (-6, 0, 8), the centre ray meets it first.
    place(heroObj->position(), 360.0f - 37.0f);
    frames(framesFor(2.0f));
    hero->Shoot();
    EXPECT_TRUE(shown("Hero/RifleHand/Muzzle"));
    EXPECT_EQ(sound->clipPtr(), hero->shootSound.ptr);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FLOAT_EQ(mate->health, 100);
    EXPECT_FLOAT_EQ(target->health, 100);

    // The same aim at the same figure untagged: it was the tag that spared it.
    world().find("Mate")->setTag("Untagged");
    hero->Shoot();
    EXPECT_FLOAT_EQ(mate->health, 99);
}

TEST_F(CombatYard, AShotIntoTheSkyDoesNothing) {
    frames(framesFor(2.0f));
    selectRifle();
    tapKey("c");
    frames(framesFor(0.5f));
    place(heroObj->position(), 180.0f);
    frames(framesFor(2.0f));
    camera->setRotation(engine::fromEuler(engine::Vec3(-80, 180, 0)));
    hero->Shoot();
    EXPECT_FALSE(shown("Hero/RifleHand/Muzzle"));
    EXPECT_NE(heroObj->getComponent<engine::AudioSource>()->clipPtr(), hero->shootSound.ptr);
}

}  // namespace
}  // namespace hero_test
