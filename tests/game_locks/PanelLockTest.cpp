#include "LocksWorld.h"

#include "engine/packages/Tween.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "game/locks/LHPanelWire.h"
#include "game/mission/ScriptManager.h"

using namespace lockstest;

namespace {

// The wire panel of data/prefabs/WirePanel.json opened from the fixture's door. Its three plugs
// start in Slot3, Slot1 and Slot4 (Slot2 empty); the red and green wires cross. Slots 1 to 3 are
// the correct ones: red to Slot1, green to Slot2, blue to Slot3 solves it in three moves.
class PanelLock : public LocksWorld {
protected:
    void SetUp() override {
        LocksWorld::SetUp();
        door = container("PanelDoor");
        ASSERT_NE(door, nullptr);
        door->activateButton = "";
        frames(3);
        panel = openCloseUp<game::LHPanelLock>("WirePanel");
        ASSERT_NE(panel, nullptr);
        door->activateButton = "Fire1";
        frames(3);  // the wires' boxes have met
    }
    engine::Object* slot(int n) { return panel->object().findChild("Slot" + std::to_string(n)); }
    engine::Object* wireOf(int plug) { return panel->plugs[static_cast<size_t>(plug)].connectsFrom->findChild("Wire"); }
    bool crossing(int plug) { return wireOf(plug)->getComponent<game::LHPanelWire>()->isIntersecting; }
    engine::Color marker(int n) {
        return slot(n)->findChild("CorrectSlot")->getComponent<engine::MeshRenderer>()->material.color;
    }
    // As a player does it: click the plug's slot, then the slot to put it in.
    void move(int from, int to) {
        const engine::Camera& cam = *panel->cameraObject;
        pointAt(cam, slot(from)->position());
        frames(1);
        click();
        seconds(0.3f);
        pointAt(cam, slot(to)->position());
        frames(1);
        click();
        seconds(0.8f);  // glide, push in, the check
    }
    bool open() { return openCloseUp<game::LHPanelLock>("WirePanel") != nullptr; }

    game::LHContainer* door = nullptr;
    game::LHPanelLock* panel = nullptr;
};

TEST_F(PanelLock, ACrossedWireLightsItsMarkerButDoesNotCount) {
    EXPECT_TRUE(crossing(0));
    EXPECT_TRUE(crossing(1));
    EXPECT_FALSE(crossing(2));
    EXPECT_EQ(wireOf(0)->getComponent<engine::LineRenderer>()->color, wireOf(0)->getComponent<game::LHPanelWire>()->wrongWireColor);
    // Every plug in a correct slot, but red (to Slot2) and green (to Slot1) cross.
    move(3, 2);
    move(4, 3);
    EXPECT_TRUE(crossing(0));
    EXPECT_TRUE(crossing(1));
    EXPECT_FALSE(crossing(2));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(marker(n), panel->colorSlotCorrect) << "Slot" << n;
    EXPECT_FALSE(panel->solved());
    seconds(2);
    EXPECT_TRUE(open());
    move(1, 4);  // green below red: the two part (green now crosses blue instead)
    EXPECT_FALSE(crossing(0));
    EXPECT_EQ(wireOf(0)->getComponent<engine::LineRenderer>()->color, engine::Color(0.95f, 0.2f, 0.15f, 1)) << "its own colour back";
    EXPECT_TRUE(crossing(1));
    EXPECT_TRUE(crossing(2));
}

TEST_F(PanelLock, MovesCountOnlyToAnotherSlotAndShowOnTwoLines) {
    EXPECT_TRUE(drew("Moves left: \n10"));
    EXPECT_TRUE(drew("Abort"));
    move(4, 4);
    EXPECT_EQ(panel->movesLeft, 10) << "pulled out and put back";
    EXPECT_EQ(slot(4)->findChild("Plug"), panel->plugs[2].connectsFrom.get());
    move(4, 2);
    EXPECT_EQ(panel->movesLeft, 9);
    EXPECT_EQ(slot(2)->findChild("Plug"), panel->plugs[2].connectsFrom.get());
    EXPECT_EQ(slot(4)->findChild("Plug"), nullptr);
    EXPECT_TRUE(drew("Moves left: \n9"));
}

TEST_F(PanelLock, PullingAPlugOutOfACorrectSlotMarksItWrong) {
    panel->CheckSuccess();
    const engine::Camera& cam = *panel->cameraObject;
    pointAt(cam, slot(1)->position());
    frames(1);
    click();
    seconds(0.3f);
    EXPECT_EQ(marker(1), panel->colorSlotWrong);
    EXPECT_NE(panel->currentPlug.get(), nullptr);
    EXPECT_NEAR(panel->currentPlug->position().z - slot(1)->position().z, 0.2f, 1e-4) << "pulled out along z";
}

TEST_F(PanelLock, SolvedDarkensTheRoomReleasesThePatrolAndGivesEverythingBack) {
    move(1, 2);  // green
    move(3, 1);  // red
    EXPECT_TRUE(open());
    move(4, 3);  // blue: pushed in, checked
    EXPECT_TRUE(panel->solved());
    EXPECT_FALSE(crossing(0));
    EXPECT_EQ(panel->movesLeft, 7);
    EXPECT_NE(expr("ambient"), engine::Json::array({0, 0, 0}));
    seconds(1.0f);  // the check came 0.5 s after the click, 0.3 s before move() returned; 1.5 s after it

    EXPECT_TRUE(open());
    EXPECT_FALSE(find("PatrolGuard")->activeSelf());
    seconds(0.3f);
    EXPECT_FALSE(open());
    EXPECT_EQ(expr("ambient"), engine::Json::array({0, 0, 0}));
    EXPECT_TRUE(find("PatrolGuard")->activeSelf());
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_TRUE(find("Main Camera")->activeSelf());
    EXPECT_TRUE(find("HUD")->activeSelf());
    EXPECT_FALSE(door->locked);
    EXPECT_TRUE(door->enabled());
    seconds(0.3f);
    EXPECT_EQ(find("Lamp")->getComponent<engine::PositionTween>()->completions(), 1) << "activate functions once";
    EXPECT_TRUE(drew("Open Door")) << "the player is back inside the volume";
}

TEST_F(PanelLock, TheTenthMoveThatDoesNotSolveItFails) {
    // Blue back and forth between Slot4 and the empty Slot2: nine moves leave it open.
    for (int m = 1; m <= 9; ++m) move(m % 2 ? 4 : 2, m % 2 ? 2 : 4);
    EXPECT_EQ(panel->movesLeft, 1);
    seconds(1.5f);
    EXPECT_TRUE(open());
    move(2, 4);
    EXPECT_EQ(panel->movesLeft, 0);
    seconds(1.1f);
    EXPECT_FALSE(open());
    EXPECT_TRUE(find("GameManager")->getComponent<game::ScriptManager>()->levelfailed) << "the fail function";
    EXPECT_TRUE(door->locked);
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_FALSE(find("Main Camera")->activeSelf()) << "camera and HUD stay as the container left them";
    EXPECT_FALSE(find("HUD")->activeSelf());
    EXPECT_NE(expr("ambient"), engine::Json::array({0, 0, 0}));
}

TEST_F(PanelLock, AbortLeavesItLockedAndGivesPlayBack) {
    move(4, 2);
    world().module<engine::UiModule>()->clickGui("Abort");
    frames(2);
    EXPECT_FALSE(open());
    EXPECT_TRUE(door->locked);
    EXPECT_TRUE(door->enabled());
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_TRUE(find("Main Camera")->activeSelf());
    EXPECT_TRUE(find("HUD")->activeSelf());
    EXPECT_FALSE(find("PatrolGuard")->activeSelf());
    EXPECT_NE(expr("ambient"), engine::Json::array({0, 0, 0}));
    click();
    ASSERT_TRUE(open()) << "a fresh panel, as it was";
    EXPECT_EQ(openCloseUp<game::LHPanelLock>("WirePanel")->movesLeft, 10);
}

}  // namespace
