/*
 * Plays the lockpick as a player does: click the door to open the close-up, turn the pick with the
 * pointer, hold the button to put tension on the cylinder. The pick's distance from the sweet spot
 * decides how far the cylinder may turn. A full turn unlocks the door; a blocked one strains the
 * pick until it breaks, and the last break fails the lock. open() must run before aim() and before
 * anything else that reads pick.
 */
#include "LocksWorld.h"

#include "engine/packages/Tween.h"
#include "game/locks/LHLockpick.h"
#include "game/mission/ScriptManager.h"

using namespace lockstest;
using game::LHLockpick;

namespace {

// The fixture's PickDoor: a LockedDoor prefab (data/prefabs/LockedDoor.json) whose close-up is the
// lockpick; its activator is left empty, so it takes the level manager's player, who carries two picks.
class Lockpick : public LocksWorld {
protected:
    void SetUp() override {
        LocksWorld::SetUp();
        door = container("PickDoor");
        ASSERT_NE(door, nullptr);
        find("Player")->setPosition({60, 1, 0});
        frames(3);
        ASSERT_TRUE(door->activatorDetected);
    }
    void open() {
        click();
        pick = openCloseUp<LHLockpick>("LockpickCloseUp");
        ASSERT_NE(pick, nullptr);
        frames(1);
    }
    bool isOpen() { return openCloseUp<LHLockpick>("LockpickCloseUp") != nullptr; }
    int picksInInventory() { return find("Player")->getComponent<game::LHInventory>()->inventory[0].count; }
    // The pointer across the screen turns the pick from -range to +range.
    void aim(float degrees) {
        // -pickRange falls on x = 0, zero degrees on the middle and pickRange on the full width;
        // half of pickRange gives (0.5 + 1) * 0.5 = 0.75 of the width.
        const float W = static_cast<float>(world().env().screenWidth);
        engine::input(world()).setPointer({(degrees / pick->pickRange + 1.0f) * 0.5f * W, 300});
        frames(1);
    }
    void tension(bool on) {
        std::string err;
        ASSERT_TRUE(engine::input(world()).setButton("Fire1", on, err)) << err;
    }
    engine::Object* hinge() { return find("PickDoor/Hinge"); }

    game::LHContainer* door = nullptr;
    LHLockpick* pick = nullptr;
};

TEST_F(Lockpick, WithoutAPickTheDoorStaysLocked) {
    EXPECT_TRUE(drew("Touch to disable"));
    find("Player")->getComponent<game::LHInventory>()->inventory[0].count = 0;
    frames(1);
    EXPECT_TRUE(drew("Locked Door"));
    EXPECT_TRUE(drew("You don't have Lockpick"));
    click();
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(find("PickDoor")->getComponent<engine::AudioSource>()->isAnyPlaying()) << "the locked sound";
}

TEST_F(Lockpick, TheCylinderTurnsAllTheWayOnlyAtTheSweetSpot) {
    open();
    const float s = pick->sweetSpot, half = pick->sweetSpotWidth / 2, fall = pick->falloff;
    EXPECT_LE(std::fabs(s), pick->pickRange);
    struct Case {
        float at;
        float atLeast, atMost;
    };
    // The offsets are built from the lock's own widths: 90 % of the half width still allows the
    // full 90 degrees, half way down the falloff something from 1 to 89, one degree past it
    // nothing. allowedTurn() takes the angle itself, so the pointer isn't needed.
    for (const Case& c : {Case{s, 90, 90}, Case{s + half * 0.9f, 90, 90}, Case{s - half * 0.9f, 90, 90},
                          Case{s + half + fall * 0.5f, 1, 89}, Case{s - half - fall * 0.5f, 1, 89},
                          Case{s + half + fall + 1, 0, 0}}) {
        SCOPED_TRACE(c.at - s);
        EXPECT_GE(pick->allowedTurn(c.at), c.atLeast);
        EXPECT_LE(pick->allowedTurn(c.at), c.atMost);
    }
    EXPECT_GT(pick->allowedTurn(s + half + fall * 0.25f), pick->allowedTurn(s + half + fall * 0.75f)) << "closer turns further";
}

TEST_F(Lockpick, PickedTheDoorSwingsOpenAndEverythingComesBack) {
    open();
    EXPECT_FALSE(find("Player")->activeSelf());
    EXPECT_FALSE(find("Main Camera")->activeSelf());
    aim(pick->sweetSpot);
    tension(true);
    // The full turn takes 45 of these 54 frames; the rest must not carry the angle past 90.
    seconds(0.9f);  // 90 degrees at 120 a second
    EXPECT_TRUE(pick->picked());
    EXPECT_NEAR(pick->cylinderAngleNow(), 90, 1e-3);
    tension(false);
    // The hinge holds still while the close-up is up; its tween is switched on only when play
    // returns to the door.
    EXPECT_FALSE(hinge()->getComponent<engine::RotationTween>()->enabled());
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    auto* tween = hinge()->getComponent<engine::RotationTween>();
    EXPECT_TRUE(tween->playing()) << "the door swings through its tween";
    seconds(1.5f);
    EXPECT_EQ(tween->completions(), 1);
    EXPECT_NEAR(hinge()->localEulerAngles().y, 260, 0.5) << "swung 100 degrees";
    EXPECT_FALSE(door->locked);
    EXPECT_EQ(find("Lamp")->getComponent<engine::PositionTween>()->completions(), 1) << "activate functions once";
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_TRUE(find("Main Camera")->activeSelf());
    EXPECT_TRUE(find("HUD")->activeSelf());
    EXPECT_TRUE(drew("Open Door")) << "while the player stays inside";
    EXPECT_EQ(picksInInventory(), 2) << "no pick lost";
}

TEST_F(Lockpick, ForcingBreaksPicksAndTheLastOneFailsTheLock) {
    open();
    // Half way down the falloff the cylinder turns a little and then jams short of 90, so further
    // tension goes into strain.
    aim(pick->sweetSpot + pick->sweetSpotWidth / 2 + pick->falloff * 0.5f);
    tension(true);
    seconds(0.6f);
    EXPECT_LT(pick->cylinderAngleNow(), 90);
    EXPECT_GT(pick->cylinderAngleNow(), 0);
    EXPECT_GT(pick->strainNow(), 0);
    EXPECT_EQ(picksInInventory(), 2);
    // With the first 0.6 s this makes 1.4 s of tension, enough to break one pick but not both.
    seconds(0.8f);
    EXPECT_EQ(picksInInventory(), 1) << "a pick broke";
    EXPECT_TRUE(drew("Picks left: 1"));
    tension(false);
    // Angle and strain are back at zero before the next try, so the 1.6 s below have to break the
    // last pick from rest.
    seconds(1.5f);
    EXPECT_NEAR(pick->cylinderAngleNow(), 0, 1e-3) << "released, the cylinder springs back";
    EXPECT_NEAR(pick->strainNow(), 0, 1e-3);
    tension(true);
    seconds(1.6f);
    EXPECT_EQ(picksInInventory(), 0);
    EXPECT_TRUE(pick->failed());
    tension(false);
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(door->locked);
    EXPECT_TRUE(find("GameManager")->getComponent<game::ScriptManager>()->levelfailed) << "the fail function";
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_FALSE(find("HUD")->activeSelf()) << "a failure gives back only the player";
}

TEST_F(Lockpick, AbortKeepsThePicksAndTheLock) {
    open();
    // Unlike a failure, an abort also gives back the camera and the HUD, and it costs no pick.
    world().module<engine::UiModule>()->clickGui("Abort");
    frames(2);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(door->locked);
    EXPECT_EQ(picksInInventory(), 2);
    EXPECT_TRUE(door->enabled());
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_TRUE(find("Main Camera")->activeSelf());
    EXPECT_TRUE(find("HUD")->activeSelf());
}

}  // namespace
