// The engine's named buttons and axes as the close-ups read them straight from the devices.
#include "engine/input/InputState.h"
#include "engine/input/VirtualInput.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Virtual : ::testing::Test {
    InputState in;
    VirtualInput v;
    // The input state must advance before the virtual input reads it, or edges such as
    // getButtonDown would arrive a frame late.
    void frame() {
        in.beginFrame();
        v.update(in);
    }
};

TEST_F(Virtual, Fire1ComesFromMouseCtrlPadAndTheFirstFinger) {
    // A named way to press (true) or release (false) one device, so a single loop can put every
    // source through the same checks.
    struct Source {
        const char* name;
        std::function<void(bool)> set;
    };
    const Source sources[] = {
        {"left mouse", [&](bool d) { in.injectMouseButton(MouseButton::Left, d); }},
        {"left ctrl", [&](bool d) { in.injectKey("leftctrl", d); }},
        {"pad x", [&](bool d) { in.injectGamepadButton(SDL_CONTROLLER_BUTTON_X, d); }},
        {"pad right trigger", [&](bool d) { in.injectGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, d ? 0.9f : 0.0f); }},
        {"first finger", [&](bool d) { in.injectTouch(1, {300, 200}, d ? TouchPhase::Began : TouchPhase::Ended); }},
    };
    // The sources share one fixture, so each must let go completely before the next is pressed. A
    // button still held would give the next source no down edge.
    for (const Source& s : sources) {
        s.set(true);
        frame();
        EXPECT_TRUE(v.getButtonDown("Fire1")) << s.name;
        frame();
        EXPECT_FALSE(v.getButtonDown("Fire1")) << s.name;
        EXPECT_TRUE(v.getButton("Fire1")) << s.name;
        s.set(false);
        frame();
        if (v.getButton("Fire1")) frame();  // a lifted finger reads Ended for one frame
        EXPECT_FALSE(v.getButton("Fire1")) << s.name;
    }
    // A light squeeze of the trigger is no press.
    in.injectGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.3f);
    // The loop accepted 0.9 as a press and 0.3 is refused here, so the trigger's threshold lies
    // somewhere between.
    frame();
    EXPECT_FALSE(v.getButton("Fire1"));
}

// The first finger takes over the pointer position and counts as Fire1. Callers that handle
// touches themselves pass withTouch=false, or a finger anywhere on the screen would also attack.
TEST_F(Virtual, FirstFingerIsThePointerButNotForTheTouchControls) {
    in.injectPointer(10, 20);
    frame();
    EXPECT_EQ(v.pointerPosition(), Vec2(10, 20));
    in.injectTouch(4, {640, 360}, TouchPhase::Began);
    frame();
    EXPECT_EQ(v.pointerPosition(), Vec2(640, 360));
    EXPECT_TRUE(v.buttonState("Fire1").down);
    EXPECT_FALSE(v.buttonState("Fire1", /*withTouch=*/false).held());
}

struct AxisCase {
    const char* what;
    std::function<void(InputState&)> set;
    const char* axis;
    float expect;
};

// The stick is rescaled past its dead zone, so it starts from 0 without a jump: with an edge at
// 0.2, a push of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. Opposite keys cancel to 0, but between devices
// the stronger value wins: key 1 against stick -0.5 reads 1, not 0.5. Mouse motion counts 10 px as
// one unit, with up positive.
TEST_F(Virtual, AxesFromKeysSticksAndMouse) {
    const AxisCase cases[] = {
        {"d", [](InputState& i) { i.injectKey("d", true); }, "Horizontal", 1},
        {"a", [](InputState& i) { i.injectKey("a", true); }, "Horizontal", -1},
        {"a and d cancel", [](InputState& i) { i.injectKey("a", true); i.injectKey("d", true); }, "Horizontal", 0},
        {"left arrow", [](InputState& i) { i.injectKey("left", true); }, "Horizontal", -1},
        {"w", [](InputState& i) { i.injectKey("w", true); }, "Vertical", 1},
        {"down arrow", [](InputState& i) { i.injectKey("down", true); }, "Vertical", -1},
        {"stick inside dead zone", [](InputState& i) { i.injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.15f); }, "Horizontal", 0},
        {"stick past dead zone", [](InputState& i) { i.injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f); }, "Horizontal", 0.5f},
        {"stick pushed up", [](InputState& i) { i.injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f); }, "Vertical", 1},
        {"dpad left", [](InputState& i) { i.injectGamepadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, "Horizontal", -1},
        {"mouse right 30 px", [](InputState& i) { i.injectMouseMotion({30, 0}); }, "Mouse X", 3},
        {"mouse up 20 px", [](InputState& i) { i.injectMouseMotion({0, -20}); }, "Mouse Y", 2},
        {"key beats a weaker stick", [](InputState& i) { i.injectKey("d", true); i.injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.6f); }, "Horizontal", 1},
    };
    // Fresh objects for each case, because injected keys and stick positions would otherwise stay
    // held into the next one.
    for (const AxisCase& c : cases) {
        InputState input;
        VirtualInput virt;
        c.set(input);
        input.beginFrame();
        virt.update(input);
        EXPECT_NEAR(virt.getAxis(c.axis), c.expect, 1e-5) << c.what;
    }
}

// Motion belongs to the frame that takes it in; without new motion the axis falls back to 0 by
// itself.
TEST_F(Virtual, MouseAxesAreDeltasOfOneFrame) {
    in.injectMouseMotion({30, 0});
    frame();
    EXPECT_FLOAT_EQ(v.getAxis("Mouse X"), 3);
    frame();
    EXPECT_FLOAT_EQ(v.getAxis("Mouse X"), 0);
}

TEST_F(Virtual, InjectedAxisHoldsUntilSetBackToZero) {
    // The override must win over real motion, which would read +5 for 50 px up, and must hold on
    // later frames when the mouse is still.
    ASSERT_TRUE(v.setAxis("Mouse Y", -4));
    in.injectMouseMotion({0, -50});
    for (int f = 0; f < 3; ++f) {
        frame();
        EXPECT_FLOAT_EQ(v.getAxis("Mouse Y"), -4) << f;
    }
    // Setting zero hands the axis back to the devices, so the same 50 px now reads 5.
    v.setAxis("Mouse Y", 0);
    in.injectMouseMotion({0, -50});
    frame();
    EXPECT_FLOAT_EQ(v.getAxis("Mouse Y"), 5);

    // Cleared before a frame runs, the injected 0.25 must leave no trace.
    v.setAxis("Horizontal", 0.25f);
    v.clearInjected();
    frame();
    EXPECT_FLOAT_EQ(v.getAxis("Horizontal"), 0);
}

// Reading an unknown name gives the same false or 0 as an idle control. The setters' return value
// and hasButton are what tell a typo from a button nobody is pressing.
TEST_F(Virtual, UnknownNamesAreRefusedAndReadNothing) {
    EXPECT_FALSE(v.setButton("Fier1", true));
    EXPECT_FALSE(v.setAxis("Horizontl", 1));
    frame();
    EXPECT_FALSE(v.getButton("Fier1"));
    EXPECT_FLOAT_EQ(v.getAxis("Horizontl"), 0);
    EXPECT_FALSE(v.hasButton("Fier1"));
    EXPECT_TRUE(v.hasButton("Fire3"));
}

}  // namespace
}  // namespace engine
