// Raw device state: unknown key names, mouse motion, fingers and their phases, focus loss.
#include "TestFrames.h"
#include "engine/input/InputState.h"

#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

using namespace input_test;

TEST(InputState, UnknownKeyNameIsReportedAndChangesNothing) {
    InputState in;
    std::string error;
    EXPECT_FALSE(in.injectKey("spacee", true, &error));
    EXPECT_EQ(error, "unknown key spacee");
    // The name can be checked without an InputState, and the answer agrees with injectKey.
    EXPECT_FALSE(InputState::isKeyName("spacee"));
    in.beginFrame();
    // Asking for an unknown key is allowed and reads as not held.
    EXPECT_FALSE(in.key("spacee"));
    EXPECT_FALSE(in.keyDown("space"));  // nothing else got pressed instead

    error.clear();
    EXPECT_TRUE(in.injectKey("Left Shift", true, &error));
    // A successful call leaves the error text empty.
    EXPECT_TRUE(error.empty());
    in.beginFrame();
    // Injected as Left Shift and read as leftshift: both spellings must lead to the same key.
    EXPECT_TRUE(in.key("leftshift"));
}

TEST(InputState, KeyRepeatsDoNotPressAgain) {
    InputState in;
    in.handleEvent(keyEvent(SDL_SCANCODE_W, true));
    in.beginFrame();
    EXPECT_TRUE(in.keyDown("w"));
    // The repeat arrives while w is still down, so it must neither start a new press nor end the
    // hold.
    in.handleEvent(keyEvent(SDL_SCANCODE_W, true, /*repeat=*/true));
    in.beginFrame();
    EXPECT_FALSE(in.keyDown("w"));
    EXPECT_TRUE(in.key("w"));
}

TEST(InputState, MouseMotionAddsUpPerFrameAndTouchCopiesAreIgnored) {
    InputState in;
    in.handleEvent(motionEvent(100, 50, 4, -2));
    in.handleEvent(motionEvent(106, 49, 6, -1));
    // SDL's mouse copy of a finger must not move the pointer or press a button.
    in.handleEvent(motionEvent(900, 700, 800, 650, SDL_TOUCH_MOUSEID));
    // The copy carries SDL's touch mouse id, which is the only thing that tells it from a real
    // click.
    in.handleEvent(mouseButtonEvent(SDL_BUTTON_LEFT, true, 900, 700, SDL_TOUCH_MOUSEID));
    in.beginFrame();
    EXPECT_EQ(in.pointerPosition(), Vec2(106, 49));
    // The two real motions add up: 4 + 6 = 10 and -2 - 1 = -3. The pointer takes the last position
    // instead of a sum.
    EXPECT_EQ(in.mouseDelta(), Vec2(10, -3));
    EXPECT_FALSE(in.mouseButton(MouseButton::Left));
    in.beginFrame();
    // The motion lasts one frame, while the position stays until something moves it.
    EXPECT_EQ(in.mouseDelta(), Vec2(0, 0));
    EXPECT_EQ(in.pointerPosition(), Vec2(106, 49));

    in.injectPointer(116, 29);
    in.beginFrame();
    // An injected pointer gives only a position, so the motion is the distance from the old one:
    // 116 - 106 = 10 and 29 - 49 = -20.
    EXPECT_EQ(in.mouseDelta(), Vec2(10, -20));
}

TEST(InputState, FingerPhasesFollowTheFrames) {
    InputState in;
    // SDL reports fingers as fractions of the window, so the size must be known first. Here 0.1 of
    // 1000 and 0.2 of 500 both come to 100.
    in.setScreenSize({1000, 500});
    in.handleEvent(fingerEvent(SDL_FINGERDOWN, 7, 0.1f, 0.2f));
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(in.touches()[0].id, 7);
    EXPECT_FLOAT_EQ(in.touches()[0].position.x, 100);
    EXPECT_FLOAT_EQ(in.touches()[0].position.y, 100);

    in.beginFrame();
    // With no event since the last frame, a finger that is down turns from Began to Stationary.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);

    in.handleEvent(fingerEvent(SDL_FINGERMOTION, 7, 0.12f, 0.2f));
    in.handleEvent(fingerEvent(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.firstTouch()->id, 7);  // oldest first
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    // From 0.1 to 0.12 of 1000 pixels is 20, with a little room for float rounding.
    EXPECT_NEAR(in.touches()[0].delta.x, 20, 1e-3);
    EXPECT_EQ(in.touches()[1].phase, TouchPhase::Began);

    in.handleEvent(fingerEvent(SDL_FINGERUP, 7, 0.12f, 0.2f));
    in.beginFrame();
    // A lifted finger stays in the list for one frame as Ended, so that readers can see it go. The
    // next beginFrame removes it.
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(in.touches()[1].phase, TouchPhase::Stationary);

    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.firstTouch()->id, 8);
}

TEST(InputState, TapInsideOneFrameBeginsThenEnds) {
    InputState in;
    // Both events come before a frame starts. The end has to wait for the following frame, or a
    // reader would never see the finger begin.
    in.injectTouch(3, {10, 10}, TouchPhase::Began);
    in.injectTouch(3, {10, 10}, TouchPhase::Ended);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_TRUE(in.touches().empty());
}

TEST(InputState, LosingFocusLetsGoOfEverything) {
    InputState in;
    in.injectKey("a", true);
    in.injectMouseButton(MouseButton::Left, true);
    in.injectGamepadButton(SDL_CONTROLLER_BUTTON_A, true);
    // This frame makes the presses count as held, so the loss of focus has something to let go of.
    in.beginFrame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.handleEvent(e);
    // No key, mouse or pad release was sent, so every button-up below comes from the focus event.
    in.beginFrame();
    EXPECT_TRUE(in.keyUp("a"));
    EXPECT_FALSE(in.key("a"));
    EXPECT_TRUE(in.mouseButtonUp(MouseButton::Left));
    EXPECT_TRUE(in.gamepadButtonUp(SDL_CONTROLLER_BUTTON_A));
}

TEST(InputState, EscapeIsTheBackKey) {
    InputState in;
    in.handleEvent(keyEvent(SDL_SCANCODE_ESCAPE, true));
    in.beginFrame();
    EXPECT_TRUE(in.backKeyDown());
    in.handleEvent(keyEvent(SDL_SCANCODE_ESCAPE, false));
    in.beginFrame();
    EXPECT_TRUE(in.backKeyUp());
}

}  // namespace
}  // namespace engine
