// The weapon cycle: None -> Sword -> Bow -> Rifle -> Pistol -> None, Rifle skipped without a rifle
// on the back, and the models on the hero's back following the selection.
#include "HeroTestWorld.h"

#include "engine/present/MeshRenderer.h"

#include <vector>

namespace hero_test {
namespace {

using WS = game::HeroCtrl::WeaponState;

// One run of the cycle test, starting from Sword; the length of order sets the number of presses.
struct CycleCase {
    const char* name;
    bool rifleOnBack;
    std::vector<WS> order;  // after each "Change" press
};

class WeaponCycleTest : public HeroWorld, public ::testing::WithParamInterface<CycleCase> {
protected:
    // Swords are checked by their renderer and rifles by the object's own active flag, hence two
    // helpers. The path must exist and carry a MeshRenderer, as neither lookup is checked.
    bool shown(const char* path) {
        auto* r = world().findPath(path)->getComponent<engine::MeshRenderer>();
        return r->enabled();
    }
    bool active(const char* path) { return world().findPath(path)->activeSelf(); }
};

TEST_P(WeaponCycleTest, CyclesInOrder) {
    const CycleCase& c = GetParam();
    // Creation already advanced the scene's None to the melee weapon, on the back.
    ASSERT_EQ(hero->weaponState, WS::Sword);
    EXPECT_TRUE(shown("Hero/SwordBack"));
    EXPECT_FALSE(shown("Hero/SwordHand"));
    EXPECT_FALSE(active("Hero/RifleBack"));
    EXPECT_FALSE(active("Hero/RifleHand"));
    // Emptying the holster slot is what makes the cycle pass over Rifle, so it has to happen
    // before the first press.
    if (!c.rifleOnBack) hero->weapons.rifle_Holster.reset();

    for (size_t i = 0; i < c.order.size(); ++i) {
        // The button and the key both cycle.
        if (i % 2 == 0)
            tapButton("Change");
        else
            tapKey("q");
        frames(3);
        ASSERT_EQ(hero->weaponState, c.order[i]) << "after press " << i + 1;
        if (c.order[i] == WS::Rifle) {
            EXPECT_TRUE(active("Hero/RifleBack"));
            EXPECT_FALSE(shown("Hero/SwordBack"));
        }
        if (c.order[i] == WS::None) {
            EXPECT_FALSE(shown("Hero/SwordBack"));
            EXPECT_FALSE(shown("Hero/SwordHand"));
            EXPECT_FALSE(active("Hero/RifleBack"));
        }
        if (c.order[i] == WS::Sword) {
            EXPECT_TRUE(shown("Hero/SwordBack"));
            EXPECT_FALSE(active("Hero/RifleBack"));
        }
    }
}

// With the rifle, the fifth press is back at Sword. Without it the loop is one shorter: the fourth
// press reaches Sword and the fifth starts over at Bow. gtest builds the test names from these
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Order, WeaponCycleTest,
    ::testing::Values(CycleCase{"WithRifle", true, {WS::Bow, WS::Rifle, WS::Pistol, WS::None, WS::Sword}},
                      CycleCase{"WithoutRifle", false, {WS::Bow, WS::Pistol, WS::None, WS::Sword, WS::Bow}}),
    [](const ::testing::TestParamInfo<CycleCase>& i) { return std::string(i.param.name); });

// Twelve frames pass but only the press itself counts: a second step would have moved on from Bow.
TEST_F(HeroWorld, HeldChangeButtonCyclesOnce) {
    holdButton("Change", true);
    frames(10);
    holdButton("Change", false);
    frames(2);
    EXPECT_EQ(hero->weaponState, WS::Bow);
}

TEST_F(HeroWorld, NoCycleWhileNotOnFoot) {
    // Written directly, without a real climb: the state alone must block the key.
    hero->baseState = game::HeroCtrl::BaseState::Climb;
    tapKey("q");
    frames(3);
    EXPECT_EQ(hero->weaponState, WS::Sword);
}

TEST_F(HeroWorld, DrawRequestWithBowChangesNothing) {
    tapKey("q");
    frames(3);
    ASSERT_EQ(hero->weaponState, WS::Bow);
    tapKey("c");
    frames(3);
    EXPECT_EQ(hero->baseState, game::HeroCtrl::BaseState::Base);
    EXPECT_FALSE(param("Sword"));
    EXPECT_FALSE(param("Rifle"));
}

// The frame counts bracket the draw: the hand is empty after frame 1, holds the sword by frame 7,
// and the draw is ready by frame 13. They count fixed steps, so another step length shifts what
// they cover.
TEST_F(HeroWorld, DrawingTheSwordPutsItInTheHandAfterATenth) {
    tapKey("c");
    frames(1);
    EXPECT_EQ(hero->baseState, game::HeroCtrl::BaseState::Combat);
    EXPECT_TRUE(param("Sword"));
    EXPECT_FALSE(hero->drawHolsterReady());
    auto* hand = world().findPath("Hero/SwordHand")->getComponent<engine::MeshRenderer>();
    EXPECT_FALSE(hand->enabled());
    frames(6);
    EXPECT_TRUE(hand->enabled());
    frames(6);
    EXPECT_TRUE(hero->drawHolsterReady());
}

}  // namespace
}  // namespace hero_test
