// The touch controls as the hero reads them: the stick, the attack zone (muted while a weapon is
// drawn), zones shown by index, the look area, and the same names from the desktop devices.
#include "engine/core/JsonReader.h"
#include "engine/input/InputState.h"
#include "engine/input/TouchControls.h"
#include "engine/input/VirtualInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Screen 1000 x 500 with the default layout: the stick's centre is (170, 375) with a travel of
// 100 px, the attack zone's centre is (895, 385), the jump zone's (765, 307).
const Vec2 kScreen{1000, 500};
const Vec2 kStickCentre{170, 375};
const Vec2 kAttack{895, 385};
const Vec2 kJump{765, 307};
constexpr int kJumpZone = 4;

struct Touchpad : ::testing::Test {
    InputState in;
    VirtualInput virt;
    TouchControls tc;
    void SetUp() override { in.setScreenSize(kScreen); }
    // Runs one frame in the order the readers depend on: the input state advances first, the
    // virtual input reads it, and the touch controls read both. Tests inject before calling this,
    // so a changed order would show the touch controls the previous frame's devices.
    void frame() {
        in.beginFrame();
        virt.update(in);
        tc.update(in, virt, kScreen);
    }
};

// The reading is the offset divided by the 100 px travel, with y flipped so that up is positive:
// 80 px down gives -0.8. Beyond the travel the direction is kept and the length cut to 1, so (100,
// -100), about 141 px long, reads 0.707 on both axes, while (-60, 80) is exactly 100 px long and
// passes unchanged.
TEST_F(Touchpad, StickGivesOffsetOverTravelClampedToTheUnitCircle) {
    struct Case {
        Vec2 offset;  // pixels from the stick's centre, screen y down
        Vec2 expect;  // Horizontal, Vertical
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}},          {{50, 0}, {0.5f, 0}},     {{-25, 0}, {-0.25f, 0}},
        {{0, -50}, {0, 0.5f}},     {{0, 80}, {0, -0.8f}},    {{300, 0}, {1, 0}},
        {{100, -100}, {0.70710677f, 0.70710677f}},          {{-60, 80}, {-0.6f, -0.8f}},
    };
    std::int64_t finger = 1;
    for (const Case& c : cases) {
        // The finger must land on the stick before it moves, since the zone is claimed by where a
        // touch begins.
        in.injectTouch(finger, kStickCentre, TouchPhase::Began);
        frame();
        in.injectTouch(finger, kStickCentre + c.offset, TouchPhase::Moved);
        frame();
        EXPECT_NEAR(tc.getAxis("Horizontal"), c.expect.x, 1e-5) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(tc.getAxis("Vertical"), c.expect.y, 1e-5) << c.offset.x << "," << c.offset.y;
        EXPECT_FALSE(tc.getButton("Fire1")) << "a finger on the stick is no attack";
        in.injectTouch(finger, kStickCentre + c.offset, TouchPhase::Ended);
        frame();
        EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), 0);
        EXPECT_FLOAT_EQ(tc.getAxis("Vertical"), 0);
        // One more frame lets the ended touch clear out before the next case puts down a finger
        // with a new id.
        frame();
        ++finger;
    }
}

// A touch stays with the zone it began in. Had the stick picked up this finger on its way past, 50
// px of a 100 px travel would read 0.5 here.
TEST_F(Touchpad, FingerThatLandsOutsideTheStickDoesNotMoveIt) {
    in.injectTouch(1, {500, 100}, TouchPhase::Began);  // the look area
    frame();
    in.injectTouch(1, kStickCentre + Vec2{50, 0}, TouchPhase::Moved);
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), 0);
}

// Down and up are edges lasting one frame, and held spans the frames between them. A small slide
// within the zone must not break the hold or cause a second press.
TEST_F(Touchpad, AttackZoneReadsPressedAndHeldOnTheRightFrames) {
    in.injectTouch(9, kAttack, TouchPhase::Began);
    frame();
    EXPECT_TRUE(tc.getButtonDown("Fire1"));
    EXPECT_TRUE(tc.getButton("Fire1"));
    EXPECT_TRUE(tc.zonePressed(TouchControls::kAttackZone));
    frame();
    EXPECT_FALSE(tc.getButtonDown("Fire1"));
    EXPECT_TRUE(tc.getButton("Fire1"));
    in.injectTouch(9, kAttack + Vec2{3, 2}, TouchPhase::Moved);
    frame();
    EXPECT_TRUE(tc.getButton("Fire1"));
    in.injectTouch(9, kAttack, TouchPhase::Ended);
    frame();
    // The release edge and the end of the hold fall on the same frame, the one that takes in the
    // Ended phase.
    EXPECT_TRUE(tc.getButtonUp("Fire1"));
    EXPECT_FALSE(tc.getButton("Fire1"));
    frame();
    EXPECT_FALSE(tc.getButtonUp("Fire1"));
}

// Both phases arrive before a single frame runs. The press is still reported on that frame and the
// release on the next, so a tap shorter than a frame triggers its action.
TEST_F(Touchpad, QuickTapOnAButtonIsNotLost) {
    in.injectTouch(2, kAttack, TouchPhase::Began);
    in.injectTouch(2, kAttack, TouchPhase::Ended);
    frame();
    EXPECT_TRUE(tc.getButtonDown("Fire1"));
    frame();
    EXPECT_TRUE(tc.getButtonUp("Fire1"));
}

TEST_F(Touchpad, AttackZoneStopsReportingItsButtonAndStartsAgain) {
    in.injectTouch(9, kAttack, TouchPhase::Began);
    frame();
    ASSERT_TRUE(tc.getButton("Fire1"));

    // Muting takes effect at the next update, which must produce a release edge; otherwise code
    // waiting for the button to come up would see the attack held for as long as the weapon is
    // drawn.
    ASSERT_TRUE(tc.setZoneReporting(TouchControls::kAttackZone, false));
    frame();
    EXPECT_TRUE(tc.getButtonUp("Fire1")) << "a held attack lets go when the zone stops reporting";
    EXPECT_FALSE(tc.getButton("Fire1"));
    // Nothing else gets through while it is muted: mouse, console, another tap.
    in.injectMouseButton(MouseButton::Left, true);
    tc.pressButton("Fire1");
    in.injectTouch(10, kAttack + Vec2{-20, 0}, TouchPhase::Began);
    frame();
    EXPECT_FALSE(tc.getButtonDown("Fire1"));
    EXPECT_FALSE(tc.getButton("Fire1"));
    // Let go of the mouse, the console press and finger 10, and give the releases time to pass.
    // Finger 9 has been down since the start, so it is the one source left to explain the press
    // that follows.
    in.injectMouseButton(MouseButton::Left, false);
    tc.releaseButton("Fire1");
    in.injectTouch(10, kAttack, TouchPhase::Ended);
    frame();
    frame();

    ASSERT_TRUE(tc.setZoneReporting(TouchControls::kAttackZone, true));
    frame();
    EXPECT_TRUE(tc.getButtonDown("Fire1")) << "the finger still on the zone presses once it reports again";
    in.injectTouch(9, kAttack, TouchPhase::Ended);
    frame();
    // With finger 9 lifted, a mouse press proves that the desktop sources are back as well as the
    // touch.
    in.injectMouseButton(MouseButton::Left, true);
    frame();
    EXPECT_TRUE(tc.getButtonDown("Fire1"));
}

// Swapping images changes the looks alone: the zone keeps its button binding, and the new names
// can be read at once without running a frame.
TEST_F(Touchpad, AttackZoneImagesCanBeSwapped) {
    ASSERT_TRUE(tc.setZoneImages(TouchControls::kAttackZone, "shootTex", "shootTex"));
    EXPECT_EQ(tc.zone(TouchControls::kAttackZone)->pressedImage, "shootTex");
    EXPECT_EQ(tc.zone(TouchControls::kAttackZone)->releasedImage, "shootTex");
    EXPECT_EQ(tc.zone(TouchControls::kAttackZone)->button, "Fire1");
}

// Hiding a zone silences its button for the other devices too, so neither the finger on the zone
// nor the space key, which also drives Jump, gets through.
TEST_F(Touchpad, HiddenZoneGivesNothingUntilShownByIndex) {
    ASSERT_TRUE(tc.hideZone(kJumpZone));
    in.injectTouch(5, kJump, TouchPhase::Began);
    in.injectKey("space", true);
    frame();
    EXPECT_FALSE(tc.getButton("Jump"));
    // Release both sources before showing the zone, so that the press seen afterwards comes from
    // finger 6 and not from something still held.
    in.injectTouch(5, kJump, TouchPhase::Ended);
    in.injectKey("space", false);
    frame();
    frame();

    ASSERT_TRUE(tc.showZone(kJumpZone));
    EXPECT_TRUE(tc.zone(kJumpZone)->visible);
    in.injectTouch(6, kJump, TouchPhase::Began);
    frame();
    EXPECT_TRUE(tc.getButtonDown("Jump"));
    in.injectTouch(6, kJump, TouchPhase::Ended);
    frame();
    in.injectKey("space", true);
    frame();
    EXPECT_TRUE(tc.getButtonDown("Jump"));

    // Valid indices run from 0 to zoneCount() - 1. Both ends just outside that range are refused,
    // and zone() answers with null, so a caller with an unchecked index must test the pointer.
    EXPECT_FALSE(tc.showZone(tc.zoneCount()));
    EXPECT_FALSE(tc.showZone(-1));
    EXPECT_EQ(tc.zone(tc.zoneCount()), nullptr);
}

// Ten pixels of drag make one unit: 500 to 520 gives 2, and 100 to 90 gives +1 because screen y
// grows downwards. A finger that rests on the glass reads 0 on the next frame, as a delta does not
// persist.
TEST_F(Touchpad, LookAreaGivesMouseDeltasOfOneFrame) {
    in.injectTouch(3, {500, 100}, TouchPhase::Began);
    frame();
    in.injectTouch(3, {520, 90}, TouchPhase::Moved);
    frame();
    EXPECT_NEAR(tc.getAxis("Mouse X"), 2.0f, 1e-5);
    EXPECT_NEAR(tc.getAxis("Mouse Y"), 1.0f, 1e-5);  // dragging up is positive
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Mouse X"), 0);
}

// With no finger down, the touch controls pass on what the virtual input read from the keyboard
// and mouse. The scale matches the look area: -40 px reads -4.
TEST_F(Touchpad, DesktopDevicesDriveTheSameNames) {
    in.injectKey("d", true);
    in.injectKey("w", true);
    in.injectMouseMotion({-40, 0});
    in.injectKey("q", true);
    in.injectMouseButton(MouseButton::Right, true);
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(tc.getAxis("Vertical"), 1);
    EXPECT_FLOAT_EQ(tc.getAxis("Mouse X"), -4);
    EXPECT_TRUE(tc.getButtonDown("Change"));
    EXPECT_TRUE(tc.getButtonDown("Fire2"));
}

TEST_F(Touchpad, InjectedAxisHoldsAndOverridesTheDevices) {
    // The injected value replaces the device reading instead of adding to it: with "d" held, a sum
    // would give 0.5. It also outlasts the frame in which it was set.
    ASSERT_TRUE(tc.setAxis("Horizontal", -0.5f));
    in.injectKey("d", true);
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), -0.5f);
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), -0.5f);
    // Zero ends the override rather than pinning the axis at 0, so the "d" key still held shows
    // through as 1.
    tc.setAxis("Horizontal", 0);
    frame();
    EXPECT_FLOAT_EQ(tc.getAxis("Horizontal"), 1);
    // Misspelt names are refused by the setters and read as not pressed, so a caller learns of a
    // typo only from the returned bool.
    EXPECT_FALSE(tc.setAxis("Sideways", 1));
    EXPECT_FALSE(tc.pressButton("Fier1"));
    EXPECT_FALSE(tc.getButton("Fier1"));
}

TEST(TouchZones, ReadFromJsonWithClearErrors) {
    auto doc = nlohmann::json::parse(R"([
        {"name": "Stick", "kind": "stick", "rect": [0, 0.5, 0.3, 0.5], "radius": 0.1},
        {"name": "Attack", "kind": "button", "button": "Fire1", "rect": [0.8, 0.6, 0.2, 0.3],
         "pressedImage": "punch_on", "releasedImage": "punch", "visible": false}
    ])");
    ErrorList errors;
    auto zones = touchZonesFromJson(doc, JsonReader("zones.json", errors));
    ASSERT_TRUE(zones) << errors.joined();
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_EQ((*zones)[0].kind, TouchZoneKind::Stick);
    EXPECT_FLOAT_EQ((*zones)[0].radius, 0.1f);
    EXPECT_EQ((*zones)[1].button, "Fire1");
    EXPECT_FALSE((*zones)[1].visible);

    struct Bad {
        const char* text;
        // The start of the message rather than its whole text, so the wording after the path and
        // key phrase may change freely.
        const char* mustSay;
    };
    const Bad bad[] = {
        {R"([{"kind": "knob", "rect": [0, 0, 1, 1]}])", "zones.json: /0/kind"},
        {R"([{"kind": "button", "rect": [0, 0, 1, 1]}])", "zones.json: /0/button"},
        {R"([{"kind": "stick", "rect": [0, 0, 1]}])", "zones.json: /0/rect"},
        {R"([{"kind": "stick", "rect": [0, 0, 0, 1]}])", "zones.json: /0/rect: width and height"},
        {R"([{"kind": "swipe", "rect": [0, 0, 1, 1], "visble": true}])", "zones.json: /0/visble: unknown field \"visble\""},
        {R"({"kind": "swipe"})", "zones.json: /: touch zones are a list"},
    };
    for (const Bad& b : bad) {
        ErrorList why;
        EXPECT_FALSE(touchZonesFromJson(nlohmann::json::parse(b.text), JsonReader("zones.json", why))) << b.text;
        // One mistake must give exactly one message, without follow-on errors from the same zone.
        ASSERT_EQ(why.size(), 1u) << b.text << " -> " << why.joined();
        // rfind with position 0 can match at the very start only, which makes it a starts-with
        // test.
        EXPECT_EQ(why[0].rfind(b.mustSay, 0), 0u) << b.text << " -> " << why[0];
    }

    // Every mistake of every zone, not just the first.
    ErrorList all;
    // Zone 0 is valid and adds nothing, zone 1 has three mistakes and zone 2 has two. Reading must
    // go on after a bad field to collect these five, yet still return no zones.
    EXPECT_FALSE(touchZonesFromJson(nlohmann::json::parse(R"([
        {"kind": "stick", "rect": [0, 0, 1, 1]},
        {"kind": "knob", "rect": [0, 0, 1], "visible": "yes"},
        {"kind": "button", "rect": [0, 0, 1, 1], "radius": "wide"}
    ])"), JsonReader("zones.json", all)));
    // Compared index by index, so the order in which the reader checks fields counts: visible is
    // reported before kind and rect.
    const char* expected[] = {"zones.json: /1/visible: must be true or false", "zones.json: /1/kind: must be",
                              "zones.json: /1/rect: must be [x, y, width, height]", "zones.json: /2/radius: must be a number",
                              "zones.json: /2/button: a button zone needs"};
    ASSERT_EQ(all.size(), std::size(expected)) << all.joined();
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].rfind(expected[i], 0), 0u) << all[i];
}

// A stick with an explicit travel, built from data, as a scene would give it.
TEST(TouchZones, StickRadiusFromDataIsAFractionOfScreenHeight) {
    ErrorList errors;
    auto zones = touchZonesFromJson(
        nlohmann::json::parse(R"([{"kind": "stick", "rect": [0, 0, 0.5, 1], "radius": 0.2}])"), JsonReader("zones.json", errors));
    ASSERT_TRUE(zones) << errors.joined();
    TouchControls tc(*zones);
    InputState in;
    VirtualInput virt;
    in.setScreenSize(kScreen);
    // The zone covers x 0 to 500 and y 0 to 500, so the finger lands on its centre. A radius of
    // 0.2 of the 500 px height is a 100 px travel; taken from the width it would be 200 px, and
    // the reading below 0.25.
    in.injectTouch(1, {250, 250}, TouchPhase::Began);
    in.beginFrame();
    virt.update(in);
    tc.update(in, virt, kScreen);
    in.injectTouch(1, {300, 250}, TouchPhase::Moved);  // 50 px of a 100 px travel
    in.beginFrame();
    virt.update(in);
    tc.update(in, virt, kScreen);
    EXPECT_NEAR(tc.getAxis("Horizontal"), 0.5f, 1e-5);
}

}  // namespace
}  // namespace engine
