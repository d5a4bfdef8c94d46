/*
 * Plays a safe's combination lock inside the running game world. The fixture walks the player up
 * to the safe, opens the close-up with a click and keeps a pointer to its dial. The tests then
 * turn the dial directly, by the input axis or by an on-screen button, and read the outcome from
 * the dial, the safe and the level's state. A number is entered by reversing the direction, so the
 * order and direction of the turns matter as much as where the dial stops.
 */
#include "LocksWorld.h"

#include "engine/packages/Tween.h"
#include "engine/present/MeshRenderer.h"
#include "game/locks/LHSafeDial.h"
#include "game/mission/ScriptManager.h"

using namespace lockstest;
using game::LHSafeDial;

namespace {

// The fixture's Safe, whose close-up is data/prefabs/SafeDialCloseUp.json with a combination drawn
// on creation.
class SafeDial : public LocksWorld {
protected:
    void SetUp() override {
        LocksWorld::SetUp();
        safe = container("Safe");
        ASSERT_NE(safe, nullptr);
        find("Player")->setPosition({80, 1, 0});
        frames(3);
        click();
        dial = openCloseUp<LHSafeDial>("SafeDialCloseUp");
        ASSERT_NE(dial, nullptr);
        frames(1);
        // The tests index the combination from 0 to 2 without checking again; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(dial->combination.size(), 3u);
    }
    // Turns in a direction until the dial stands on n.
    void dialTo(int n, int direction) {
        // The guard ends the loop after one full turn, so a dial that never reaches n fails the
        // check below instead of hanging. If the dial already stands on n, no turn is made at all.
        for (int guard = 0; guard < dial->dialNumbers && dial->number() != n; ++guard) dial->Turn(direction);
        ASSERT_EQ(dial->number(), n);
    }
    bool markerLit() { return dial->marker->getComponent<engine::MeshRenderer>()->material.highlight; }
    // Looks the close-up up afresh, because the stored pointer cannot tell whether it is still
    // there.
    bool isOpen() { return openCloseUp<LHSafeDial>("SafeDialCloseUp") != nullptr; }

    game::LHContainer* safe = nullptr;
    LHSafeDial* dial = nullptr;
};

TEST_F(SafeDial, LeftRightLeftOpensIt) {
    const auto& c = dial->combination;
    // The dial starts at 0, so with a first number of 0 dialTo would not turn and no direction
    // would be set.
    EXPECT_NE(c[0], 0) << "the first number is a turn away";
    EXPECT_NE(c[1], c[0]);
    EXPECT_NE(c[2], c[1]);
    dialTo(c[0], LHSafeDial::kLeft);
    EXPECT_TRUE(markerLit()) << "on the first number, turning left";
    dialTo(c[1], LHSafeDial::kRight);
    EXPECT_EQ(dial->entered(), std::vector<int>{c[0]});
    EXPECT_TRUE(markerLit());
    dialTo(c[2], LHSafeDial::kLeft);
    // No reversal follows the third number, so opening has to count the one the dial stands on.
    dial->Open();
    EXPECT_TRUE(dial->opened());
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(safe->locked);
    EXPECT_TRUE(safe->enabled());
    EXPECT_TRUE(find("Player")->activeSelf());
    EXPECT_TRUE(find("Main Camera")->activeSelf());
    EXPECT_TRUE(find("HUD")->activeSelf());
    seconds(0.3f);
    EXPECT_EQ(find("Lamp")->getComponent<engine::PositionTween>()->completions(), 1);
    EXPECT_TRUE(drew("Open Safe"));
}

TEST_F(SafeDial, WrongDirectionsOrNumbersCostATryAndThreeFailIt) {
    const auto c = dial->combination;
    struct Attempt {
        const char* name;
        int first, second, third;
        int startDirection;
    };
    // The wrong middle number is the next one up, or the one after if that is c[0], since dialTo
    // would then make no turn and there would be no reversal. With 5 and 4 as the first two
    // numbers, 4 + 1 gives 5, so 6 is used; with 5 and 39 it wraps to 0.
    const Attempt attempts[] = {
        {"right numbers, right-left-right", c[0], c[1], c[2], LHSafeDial::kRight},
        {"a wrong middle number", c[0], (c[1] + 1) % 40 == c[0] ? (c[1] + 2) % 40 : (c[1] + 1) % 40, c[2], LHSafeDial::kLeft},
    };
    int triesLeft = dial->tries;
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        dialTo(a.first, a.startDirection);
        // Negating the direction reverses the turn, which needs kLeft and kRight to be opposite
        // values.
        dialTo(a.second, -a.startDirection);
        dialTo(a.third, a.startDirection);
        dial->Open();
        EXPECT_FALSE(dial->opened());
        EXPECT_EQ(dial->tries, --triesLeft);
        EXPECT_TRUE(dial->entered().empty()) << "a failed try starts over";
    }
    dial->Open();  // no turns at all
    EXPECT_TRUE(dial->failed());
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(safe->locked);
    EXPECT_TRUE(find("GameManager")->getComponent<game::ScriptManager>()->levelfailed);
}

TEST_F(SafeDial, TheAxisAndTheButtonsTurnTheDial) {
    std::string err;
    ASSERT_TRUE(engine::input(world()).setAxis("Horizontal", -1, err)) << err;
    frames(1);
    EXPECT_EQ(dial->number(), 1) << "one number at once";
    seconds(0.5f);  // then one every 0.08 s
    // 0.5 s at one number per 0.08 s gives 6 whole repeats on top of the first; the tolerance of 1
    // allows for frame timing.
    EXPECT_NEAR(dial->number(), 1 + 6, 1);
    ASSERT_TRUE(engine::input(world()).setAxis("Horizontal", 0, err));
    const int at = dial->number();
    frames(10);
    EXPECT_EQ(dial->number(), at);
    EXPECT_TRUE(drew("Dial: " + std::to_string(at)));
    world().module<engine::UiModule>()->clickGui(">");
    frames(2);
    EXPECT_EQ(dial->number(), at - 1);
    EXPECT_EQ(dial->entered(), std::vector<int>{at}) << "the change of direction entered the number";
    // One number is 360 / 40 = 9 degrees, so a dial standing on 6 is turned by 54.
    EXPECT_NEAR(dial->dial->localEulerAngles().z, 360.0f * static_cast<float>(at - 1) / 40.0f, 0.01);
}

}  // namespace
