/*
 * Follows a container through its uses: a locked one opens its close-up, or only sounds when the
 * tool or the close-up is lacking, and an unlocked one sends its activate messages. The fixture
 * starts with the player inside PanelDoor's volume, so a click() is a use straight away. The tests
 * change the live component, and a frame must run before the drawn captions show the change.
 */
#include "LocksWorld.h"

#include "engine/packages/Tween.h"
#include "game/mission/ScriptManager.h"

using namespace lockstest;

namespace {

class Container : public LocksWorld {
protected:
    void SetUp() override {
        LocksWorld::SetUp();
        door = container("PanelDoor");
        ASSERT_NE(door, nullptr);
        ASSERT_TRUE(door->activatorDetected) << "the player stands in the door's volume from the start";
    }
    bool closeUpOpen() { return openCloseUp<game::LHPanelLock>("WirePanel") != nullptr; }
    engine::AudioSource* doorSound() { return find("PanelDoor")->getComponent<engine::AudioSource>(); }
    int lampPlays() { return find("Lamp")->getComponent<engine::PositionTween>()->completions(); }

    game::LHContainer* door = nullptr;
};

TEST_F(Container, OpensOnThePrimaryButtonOrAtOnceWithoutAButtonName) {
    struct Case {
        const char* button;
        bool openWithoutClick;
    };
    for (const Case c : {Case{"Fire1", false}, Case{"", true}}) {
        SCOPED_TRACE(std::string("activateButton \"") + c.button + "\"");
        // SetUp() replaces the whole runtime and looks the door up again; the door of the earlier
        // case went with its world.
        SetUp();  // a fresh scene for each case
        door->activateButton = c.button;
        frames(2);
        EXPECT_EQ(closeUpOpen(), c.openWithoutClick);
        if (!c.openWithoutClick) click();
        auto* panel = openCloseUp<game::LHPanelLock>("WirePanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->lockParent.get(), find("PanelDoor"));
        EXPECT_EQ(panel->activator.get(), find("Player"));
        EXPECT_NEAR(panel->object().position().y, find("Player")->position().y + 5, 1e-4);
        EXPECT_FALSE(find("Player")->activeSelf());
        EXPECT_FALSE(find("Main Camera")->activeSelf());
        EXPECT_FALSE(find("HUD")->activeSelf());
        EXPECT_FALSE(door->enabled()) << "the container waits switched off";
        EXPECT_FALSE(drew("Locked Door")) << "its caption stops with it";
        // A door without a button name opens as soon as it runs, so had it stayed on, these frames
        // would add a second close-up and a second MainCamera.
        frames(5);
        EXPECT_EQ(world().findAllWithTag("MainCamera").size(), 1u) << "one close-up only";
    }
}

TEST_F(Container, WithoutTheToolShowsWhatIsMissingAndSoundsLockedOnEachUse) {
    door->requiredTool = "Screwdriver";
    frames(1);
    EXPECT_TRUE(drew("Locked Door"));
    EXPECT_TRUE(drew("You don't have Screwdriver"));
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        // Quiet before the click, so the sound heard after it was started by this use and isn't
        // left over from the last.
        ASSERT_FALSE(doorSound()->isAnyPlaying());
        click();
        EXPECT_FALSE(closeUpOpen());
        EXPECT_TRUE(doorSound()->isAnyPlaying()) << "the locked sound";
        EXPECT_TRUE(door->activatorDetected) << "the caption stays up";
        EXPECT_TRUE(find("Player")->activeSelf());
        EXPECT_EQ(expr("log.contains \"You don't have any Screwdriver\""), true);
        seconds(2);  // the sound has ended
    }
    door->requiredTool = "Lockpick";  // two in the inventory
    frames(1);
    EXPECT_TRUE(drew("Touch to disable"));
    EXPECT_FALSE(drew("You don't have Lockpick"));
    EXPECT_TRUE(door->CheckRequiredTool());
    // The record stays in the list, so the check has to read the count and not just find the name.
    find("Player")->getComponent<game::LHInventory>()->inventory[0].count = 0;
    EXPECT_FALSE(door->CheckRequiredTool()) << "a record with count 0 is no tool";
}

TEST_F(Container, WithoutACloseUpItCannotBeUnlocked) {
    game::LHContainer* bare = container("BareDoor");
    ASSERT_NE(bare, nullptr);
    // Called directly, because the player stands elsewhere and a click would not reach this door.
    bare->Activate();
    EXPECT_EQ(expr("log.contains \"This container can't be unlocked\""), true);
    EXPECT_TRUE(find("BareDoor")->getComponent<engine::AudioSource>()->isAnyPlaying());
    EXPECT_FALSE(bare->activatorDetected) << "the player never entered its volume";
}

TEST_F(Container, UnlockedRunsItsActivateFunctionsOnEveryUse) {
    door->locked = false;
    frames(1);
    EXPECT_TRUE(drew("Open Door"));
    EXPECT_FALSE(drew("Locked Door"));
    for (int use = 1; use <= 2; ++use) {
        click();
        // lampPlays() counts finished runs; 0.3 s lets the lamp's tween end before the next use
        // starts it again.
        seconds(0.3f);
        EXPECT_EQ(lampPlays(), use);
    }
    EXPECT_FALSE(closeUpOpen());
}

TEST_F(Container, MessagesGoToRegisteredOperationsOnly) {
    door->failFunctions.push_back({engine::Ref<engine::Object>(find("Lamp")), "NoSuchOperation"});
    door->failFunctions.push_back({engine::Ref<engine::Object>(find("Lamp")), ""});
    // This entry has no target, so the levelfailed seen below comes from the door's own message,
    // which the three added entries don't disturb.
    door->failFunctions.push_back({engine::Ref<engine::Object>(), "LevelFailed"});
    door->FailActivate();
    EXPECT_TRUE(find("GameManager")->getComponent<game::ScriptManager>()->levelfailed);
    EXPECT_EQ(lampPlays(), 0);
    door->locked = false;
    door->activateFunctions.push_back({engine::Ref<engine::Object>(find("HUD")), "Play"});  // nothing there takes it
    door->Activate();
    seconds(0.3f);
    EXPECT_EQ(lampPlays(), 1);
}

TEST_F(Container, TheVolumeArmsAndDisarmsTheUseStep) {
    engine::Object* player = find("Player");
    player->setPosition({8, 1, 0});
    frames(3);
    EXPECT_FALSE(door->activatorDetected);
    EXPECT_FALSE(drew("Locked Door"));
    click();
    EXPECT_FALSE(closeUpOpen());
    door->ManualActivate();
    frames(1);
    EXPECT_TRUE(drew("Locked Door")) << "a manual use arms it as if the player had entered";
    player->setPosition({0, 1, 0});
    // ManualActivate() has set the flag; cleared by hand, it can only come back through the
    // player's presence in the volume.
    door->activatorDetected = false;
    frames(3);
    EXPECT_TRUE(door->activatorDetected);
}

TEST_F(Container, AnInactivePlayerCannotOpenIt) {
    find("Player")->setActive(false);
    // The direct call needs no click, so it is the inactive player that keeps the close-up from
    // opening.
    door->Activate();
    frames(1);
    EXPECT_FALSE(closeUpOpen());
}

}  // namespace
