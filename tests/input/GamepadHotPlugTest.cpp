// A pad plugged in or pulled out while playing. SDL's virtual joystick driver stands in for the
// hardware: it goes through SDL's real device and event code, so no physical pad is needed. Where
// SDL cannot start its controller subsystem the test is skipped rather than faked.
#include "engine/input/InputState.h"
#include "engine/input/VirtualInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

class GamepadHotPlug : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no controller subsystem: " << SDL_GetError();
        started_ = true;
    }
    void TearDown() override {
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Drains SDL's queue into the input state, as the window does each frame, then starts a frame.
    void frame() {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) in.handleEvent(e);
        in.beginFrame();
        virt.update(in);
    }
    void plugIn() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
    }
    SDL_Joystick* joystick() {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_));
    }

    bool started_ = false;
    int device_ = -1;
    InputState in;
    VirtualInput virt;
};

TEST_F(GamepadHotPlug, PadPluggedInWhilePlayingDrivesTheButtonsAndAxes) {
    frame();
    EXPECT_EQ(in.gamepadCount(), 0);
    plugIn();
    frame();
    ASSERT_EQ(in.gamepadCount(), 1);

    SDL_Joystick* j = joystick();
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    EXPECT_TRUE(virt.getButtonDown("Jump"));
    EXPECT_NEAR(virt.getAxis("Horizontal"), 1.0f, 1e-3);
}

TEST_F(GamepadHotPlug, PadPulledOutLetsGoOfWhatItHeld) {
    plugIn();
    frame();
    SDL_JoystickSetVirtualButton(joystick(), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick(), SDL_CONTROLLER_AXIS_LEFTX, -32768);
    frame();
    ASSERT_TRUE(virt.getButton("Jump"));

    SDL_JoystickDetachVirtual(device_);
    device_ = -1;
    frame();
    EXPECT_EQ(in.gamepadCount(), 0);
    EXPECT_TRUE(virt.getButtonUp("Jump"));
    EXPECT_FALSE(virt.getButton("Jump"));
    EXPECT_FLOAT_EQ(virt.getAxis("Horizontal"), 0);

    // Plugged in again: it works as before.
    plugIn();
    frame();
    EXPECT_EQ(in.gamepadCount(), 1);
}

TEST_F(GamepadHotPlug, AddedEventForADeviceThatCannotOpenIsSurvived) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    e.cdevice.which = 57;  // no such device index
    in.handleEvent(e);
    frame();
    EXPECT_EQ(in.gamepadCount(), 0);
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    in.handleEvent(e);  // removing a pad never opened changes nothing
    frame();
    EXPECT_EQ(in.gamepadCount(), 0);
}

}  // namespace
}  // namespace engine
