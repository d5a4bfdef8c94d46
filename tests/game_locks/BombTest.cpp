/*
 * Checks the bomb lock in two ways: its static helpers on plain values, then the whole bomb as a
 * player meets it in the running scene. The fixture keeps two components apart: tmpl belongs to
 * the prefab and is edited before open(), bomb is the running copy that open() fetches. open()
 * must come before the helpers that touch wires, display or camera. A test then points, holds
 * buttons, lets frames pass, and reads the outcome from the bomb, the crate and the scene.
 */
#include "LocksWorld.h"

#include "engine/core/Random.h"
#include "engine/packages/Tween.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/MeshRenderer.h"
#include "engine/ui/WorldText.h"
#include "game/locks/LHbombLockTest.h"
#include "game/mission/ScriptManager.h"

#include <numeric>

using namespace lockstest;
using game::LHbombLockTest;

namespace {

TEST(BombShuffle, NoElementStaysInPlaceAndShortArraysStayAsTheyAre) {
    engine::Random random(7);
    for (int n : {0, 1, 2, 3, 4, 9}) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 200; ++round) {
            std::vector<int> a(static_cast<size_t>(n));
            std::iota(a.begin(), a.end(), 0);
            LHbombLockTest::RandomizeBuiltinArray(a, random);
            std::vector<int> sorted = a;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(sorted[static_cast<size_t>(i)], i) << "a permutation";
                // With n = 1 the only permutation leaves the element where it is, so the check is
                // skipped; with n = 0 the loop body never runs.
                if (n > 1) {
                    EXPECT_NE(a[static_cast<size_t>(i)], i) << "element left in place";
                }
            }
        }
    }
    std::vector<engine::Color> palette{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    LHbombLockTest::RandomizeBuiltinArrayColor(palette, random);
    EXPECT_NE(palette[0], engine::Color(1, 0, 0, 1));
    EXPECT_NE(palette[1], engine::Color(0, 1, 0, 1));
    EXPECT_NE(palette[2], engine::Color(0, 0, 1, 1));
}

TEST(BombDisplay, MinutesSecondsTenths) {
    struct Case {
        float timeLeft;
        const char* shown;
    };
    // Digits are cut off, not rounded: 9.95 shows 09:9 and 0.05 shows no tenth at all. 99 s splits
    // into 1 * 60 + 39, and 6000.25 s into 100 minutes and 2 tenths, so the minutes grow past two
    // digits.
    for (const Case& c : {Case{99, "01:39:0"}, Case{9.95f, "00:09:9"}, Case{0.05f, "00:00:0"}, Case{61.5f, "01:01:5"},
                          Case{600, "10:00:0"}, Case{6000.25f, "100:00:2"}}) {
        SCOPED_TRACE(c.timeLeft);
        EXPECT_EQ(LHbombLockTest::countdownText(c.timeLeft), c.shown);
    }
}

// The bomb of data/prefabs/BombCloseUp.json opened from the fixture's crate: four wires, four
// colours, one wire of each role by default.
class Bomb : public LocksWorld {
protected:
    void SetUp() override {
        LocksWorld::SetUp();
        crate = container("BombCrate");
        ASSERT_NE(crate, nullptr);
        tmpl = world().prefab("BombCloseUp")->getComponent<LHbombLockTest>();
        ASSERT_NE(tmpl, nullptr);
    }
    // Changes to the template reach the next copy the crate makes.
    void open() {
        find("Player")->setPosition({40, 1, 0});
        // An empty button name makes the crate open without a click. Fire1 goes back in straight
        // after, because the crate is switched on again when the close-up ends with the player
        // still inside, and would otherwise open another copy.
        crate->activateButton = "";
        frames(3);
        crate->activateButton = "Fire1";
        bomb = openCloseUp<LHbombLockTest>("BombCloseUp");
        ASSERT_NE(bomb, nullptr);
        frames(1);
    }
    // Searches by name on each call; bomb is a raw pointer that stays set after the copy is gone,
    // so it can't tell.
    bool isOpen() { return openCloseUp<LHbombLockTest>("BombCloseUp") != nullptr; }
    // The bomb renames a wire to its role, and a cut wire no longer answers to that name, so null
    // means the role has no uncut wire left.
    engine::Object* wire(const char* role) { return bomb->object().findChild(role); }
    std::string display() { return bomb->timerObject->getComponent<engine::WorldText>()->text; }
    void pointAtWire(engine::Object* w) {
        pointAt(*bomb->cameraObject, bomb->object().position() + w->getComponent<engine::SphereCollider>()->center);
        frames(1);
    }
    void pointAtNothing() {
        engine::input(world()).setPointer({5, 5});
        frames(1);
    }
    void button(const char* name, bool down) {
        std::string err;
        ASSERT_TRUE(engine::input(world()).setButton(name, down, err)) << err;
    }
    void hold(float s) {
        button("Fire1", true);
        seconds(s);
        button("Fire1", false);
        frames(1);
    }
    void cut(const char* role) {
        pointAtWire(wire(role));
        hold(1.1f);
    }
    int lampPlays() { return find("Lamp")->getComponent<engine::PositionTween>()->completions(); }

    game::LHContainer* crate = nullptr;
    LHbombLockTest* tmpl = nullptr;
    LHbombLockTest* bomb = nullptr;
};

TEST_F(Bomb, EachRoleOnceInADifferentShuffledColour) {
    const std::vector<engine::Color> palette = tmpl->wireColors;
    open();
    EXPECT_FALSE(find("Player")->activeSelf());
    // The frame takes off 1/60 s and leaves about 99.01 s. The spare 0.01 keeps float rounding
    // from dropping below 99, which would read 01:38:9.
    bomb->timeLeft = 99.01f + 1.0f / 60.0f;  // one frame from 99 s
    frames(1);
    EXPECT_EQ(display(), "01:39:0");
    const char* roles[] = {"winWire", "failWire", "timerWire"};
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(roles[r]);
        engine::Object* w = wire(roles[r]);
        ASSERT_NE(w, nullptr);
        const engine::Color c = w->getComponent<engine::MeshRenderer>()->material.color;
        EXPECT_EQ(c, bomb->wireColors[r]);
        EXPECT_NE(c, palette[r]) << "the palette was shuffled";
        EXPECT_EQ(w->findChild("WireCut")->getComponent<engine::MeshRenderer>()->material.color, c);
        EXPECT_FALSE(w->findChild("WireCut")->activeSelf());
    }
    EXPECT_EQ(bomb->object().findChild("Wire1"), nullptr) << "the first wire in the scene never takes the first role";
}

TEST_F(Bomb, CuttingTheDefusingWireDefusesIt) {
    open();
    cut("winWire");
    EXPECT_TRUE(bomb->defused());
    EXPECT_EQ(wire("winWire"), nullptr);
    EXPECT_NE(bomb->object().findChild("WireCut"), nullptr) << "the severed wire stays";
    const std::string shown = display();
    seconds(1);
    EXPECT_EQ(display(), shown) << "the countdown stopped";
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(crate->locked);
    EXPECT_TRUE(crate->enabled());
    EXPECT_TRUE(find("Player")->activeSelf());
    seconds(0.3f);
    EXPECT_EQ(lampPlays(), 1);
}

TEST_F(Bomb, CuttingTheDetonatingWireSetsItOff) {
    open();
    cut("failWire");
    EXPECT_TRUE(bomb->exploded());
    EXPECT_EQ(display(), "BYE BYE");
    seconds(1.1f);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(crate->locked);
    EXPECT_TRUE(find("GameManager")->getComponent<game::ScriptManager>()->levelfailed);
}

TEST_F(Bomb, SpeedUpWiresMultiplyTheRate) {
    // One defusing wire and three speed-up wires use up all four, so none of the three cuts below
    // can end the game. The counts are set before open() because the roles are dealt out when the
    // copy starts.
    tmpl->failWiresCount = 0;
    tmpl->timerWiresCount = 3;
    open();
    float expected = 1;
    for (int n = 0; n < 3; ++n) {
        engine::Object* w = wire("timerWire");
        ASSERT_NE(w, nullptr);
        pointAtWire(w);
        hold(1.1f);
        seconds(1.1f);  // the cutter lets go of the severed wire
        expected *= 1.1f;
        EXPECT_NEAR(bomb->countdownRate(), expected, 1e-4) << "after " << n + 1;
    }
    EXPECT_NEAR(expected, 1.331f, 1e-3);
    EXPECT_FALSE(bomb->defused());
    EXPECT_FALSE(bomb->exploded());
}

TEST_F(Bomb, ReleasingEarlyLeavesTheWireAndThePartialCutHelpsTheNext) {
    open();
    engine::Object* w = wire("failWire");
    pointAtWire(w);
    // 36 frames of cutting, then hold() lets go. What is left of the progress goes into the second
    // hold, so two holds of 0.6 s do what one can't.
    hold(0.6f);
    EXPECT_NE(wire("failWire"), nullptr);
    EXPECT_FALSE(bomb->exploded());
    EXPECT_GT(bomb->cutProgress(), 0.3f) << "progress decays only while the cutter reopens";
    frames(2);
    hold(0.6f);  // 0.6 s of holding would not cut a fresh wire
    EXPECT_EQ(wire("failWire"), nullptr);
    EXPECT_TRUE(bomb->exploded());
}

TEST_F(Bomb, TheSelectionIsTheLastWireThePointerRestedOn) {
    open();
    pointAtWire(wire("winWire"));
    EXPECT_EQ(bomb->selectedWire(), wire("winWire"));
    EXPECT_FALSE(wire("winWire")->findChild("IconCut")->activeSelf());
    EXPECT_TRUE(wire("winWire")->getComponent<engine::MeshRenderer>()->material.highlight);
    pointAtNothing();
    EXPECT_EQ(bomb->selectedWire(), wire("winWire")) << "empty space keeps it";
    pointAtWire(wire("timerWire"));
    EXPECT_TRUE(wire("winWire")->findChild("IconCut")->activeSelf());
    EXPECT_FALSE(wire("winWire")->getComponent<engine::MeshRenderer>()->material.highlight);
    pointAtNothing();
    // The cut goes to the selected wire, whatever lies under the pointer.
    hold(1.1f);
    EXPECT_EQ(wire("timerWire"), nullptr) << "cut over empty space";
    EXPECT_NE(wire("winWire"), nullptr);
    EXPECT_NEAR(bomb->countdownRate(), 1.1f, 1e-4);
}

TEST_F(Bomb, ShakingForOneSecondInAllSetsItOff) {
    open();
    std::string err;
    button("Fire3", true);
    ASSERT_TRUE(engine::input(world()).setAxis("Mouse X", 1, err)) << err;  // 5 degrees a frame
    const engine::Vec3 before = bomb->cameraObject->object().position();
    frames(1);
    EXPECT_TRUE(bomb->beeperObject->getComponent<engine::MeshRenderer>()->material.highlight) << "each shake flashes";
    seconds(0.5f);
    EXPECT_GT(glm::length(bomb->cameraObject->object().position() - before), 0.5f) << "the camera orbits";
    EXPECT_NEAR(glm::length(bomb->cameraObject->object().position() - bomb->object().position()),
                glm::length(before - bomb->object().position()), 1e-3);
    // The axis still reads 1, yet without Fire3 the second that follows uses up nothing. The half
    // already used isn't given back either, which the last step relies on.
    button("Fire3", false);
    seconds(1);
    EXPECT_FALSE(bomb->exploded()) << "half the allowance used";
    ASSERT_TRUE(engine::input(world()).setAxis("Mouse X", 0.5f, err));  // 2.5 degrees a frame: safe
    button("Fire3", true);
    seconds(1);
    EXPECT_FALSE(bomb->exploded());
    ASSERT_TRUE(engine::input(world()).setAxis("Mouse X", 1, err));
    // 31 fast frames came before, and these 33 make 64, just past the 60 that one second allows.
    // The slow turn in between adds nothing, or the bomb would have gone off then.
    seconds(0.55f);
    EXPECT_TRUE(bomb->exploded());
}

TEST_F(Bomb, ASingleWireIsNotShuffledAndDefuses) {
    engine::Ref<engine::Object> only = tmpl->wires[2];
    // One wire can't fill the three roles asked for by default, which brings the logged message;
    // the defusing role is the one that gets it.
    tmpl->wires = {only};
    open();
    EXPECT_EQ(expr("log.contains \"The number of win/fail/timer wires is larger than the total number of wires available\""), true);
    EXPECT_EQ(bomb->object().findChild("Wire3"), nullptr);
    ASSERT_NE(wire("winWire"), nullptr);
    EXPECT_NE(bomb->object().findChild("Wire1"), nullptr) << "wires not in the list keep their names";
    cut("winWire");
    EXPECT_TRUE(bomb->defused());
}

TEST_F(Bomb, RunningOutSetsItOffAndTheBeeperQuickens) {
    tmpl->timeLeft = 10.5f;
    open();
    // About 10.03 to 10.1 s remain after this, counting the few frames open() itself ran, so the
    // beeper is still dark; the next 0.2 s pass the 10 s mark.
    seconds(0.4f);
    EXPECT_FALSE(bomb->beeperObject->getComponent<engine::MeshRenderer>()->material.highlight);
    seconds(0.2f);
    EXPECT_TRUE(bomb->beeperObject->getComponent<engine::MeshRenderer>()->material.highlight) << "the first beep at 10 s";
    // 10.6 s in all outlast the 10.5 s. The bomb went off only a moment ago, so the close-up is
    // still there to be read.
    seconds(10);
    EXPECT_TRUE(bomb->exploded());
    EXPECT_EQ(display(), "BYE BYE");
    EXPECT_TRUE(drew(LHbombLockTest::kInstructions));
}

TEST_F(Bomb, TooFewColoursGiveNoRoles) {
    // Three roles need a colour each; with two, the bomb logs the message and renames no wire to
    // winWire or failWire.
    tmpl->wireColors.resize(2);
    open();
    EXPECT_EQ(expr("log.contains \"Must have at least 3 wire colors\""), true);
    EXPECT_EQ(wire("winWire"), nullptr);
    EXPECT_EQ(wire("failWire"), nullptr);
}

}  // namespace
