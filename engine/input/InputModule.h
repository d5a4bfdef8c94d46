#pragma once
// Input for a running world: the device state, the named buttons and axes, and every live TouchPad,
// rolled over once at the start of each frame so that every behaviour of that frame reads the same.
//
// Frame order inside beginFrame(): screen size from env → InputState::beginFrame() (publishes what
// the window fed and the console injected since the previous frame) → VirtualInput::update() →
// each live TouchPad's update → releases queued by taps. Install this module before every other
// module that reads input.
#include "engine/core/World.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputState.h"
#include "engine/input/VirtualInput.h"

#include <SDL2/SDL_events.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Console;
class TouchPad;

class InputModule : public Module {
public:
    // Loads `defaultsFile` (data/input/bindings.json) and then the player's `userFile` on top of it;
    // a missing user file is no error, a broken one is logged and skipped. `windowed` opens SDL's
    // game-controller subsystem so that pads plugged in or out while playing arrive as events.
    explicit InputModule(const std::filesystem::path& defaultsFile, const std::filesystem::path& userFile = {},
                         bool windowed = false);
    InputModule(const InputModule&) = delete;
    InputModule& operator=(const InputModule&) = delete;

    // The window loop hands every SDL event here before running the frame.
    void feed(const SDL_Event& event) { state_.handleEvent(event); }

    void beginFrame(World& w) override;
    // After the behaviours' physics step: the edges it read are spent.
    void physicsStep(World& w, float dt) override;

    InputState& state() { return state_; }
    const InputState& state() const { return state_; }
    VirtualInput& virtualInput() { return virtual_; }
    const VirtualInput& virtualInput() const { return virtual_; }
    const std::vector<std::string>& bindingMessages() const { return bindingMessages_; }

    // ----- reads for behaviours (the state of the running frame) -----
    // Inside a physics step the edges are those since the previous step: a tap in a frame that ran no
    // step is read by the next one, and one edge is read by one step only.
    bool key(std::string_view name) const { return state_.key(name, edgeView()); }
    bool keyDown(std::string_view name) const { return state_.keyDown(name, edgeView()); }
    bool keyUp(std::string_view name) const { return state_.keyUp(name, edgeView()); }
    bool getButton(std::string_view name) const { return virtual_.getButton(name, edgeView()); }
    bool getButtonDown(std::string_view name) const { return virtual_.getButtonDown(name, edgeView()); }
    bool getButtonUp(std::string_view name) const { return virtual_.getButtonUp(name, edgeView()); }
    float getAxis(std::string_view name) const { return virtual_.getAxis(name); }
    // The first finger while one is down, else the mouse; pixels, y from the top.
    Vec2 pointerPosition() const { return virtual_.pointerPosition(); }
    const std::vector<Touch>& touches() const { return state_.touches(); }
    bool backKeyDown() const { return state_.backKeyDown(); }

    // ----- injection (the console, headless tests); effective from the next frame -----
    // Each returns false and sets `error` for an unknown name.
    bool setKey(const std::string& name, bool down, std::string& error);
    // Down before the next frame, up after it: the key reads down and held in exactly the next
    // frame and up (not held) in the one after.
    bool tapKey(const std::string& name, std::string& error);
    // Virtual buttons and axes go to VirtualInput and to every live TouchPad, so direct engine reads
    // and the hero's "Joystick" both see them.
    bool setButton(const std::string& name, bool down, std::string& error);
    bool tapButton(const std::string& name, std::string& error);
    bool setAxis(const std::string& name, float value, std::string& error);
    void setPointer(Vec2 pixels) { state_.injectPointer(pixels); }

    // Hears every change of input from the window, the console and the taps' releases, in order
    // (a recording); apply() hands one back (its replay). Unknown names are not checked again:
    // they were known when the change was made.
    void setListener(InputListener listener);
    void apply(const InputEvent& event);

    // key, button, axis, pointer commands and the input.* expressions.
    void addConsoleCommands(Console& console);

    // TouchPads join while enabled on an active object.
    void addPad(TouchPad* pad);
    void removePad(TouchPad* pad);
    const std::vector<TouchPad*>& pads() const { return pads_; }
    // The pad on the object named "Joystick" if there is one live, else the first live pad.
    TouchPad* joystick() const;

private:
    EdgeView edgeView() const { return world_ && world_->time().inPhysicsStep() ? EdgeView::Step : EdgeView::Frame; }
    void clearStepEdges();
    bool knownButton(const std::string& name) const;
    bool knownAxis(const std::string& name) const;
    void applyButton(const std::string& name, bool down);
    void applyAxis(const std::string& name, float value);

    // Declared before the state so that the pads it opened close before the subsystem quits.
    struct PadSubsystem {
        bool open = false;
        ~PadSubsystem();
    } padSubsystem_;
    World* world_ = nullptr;  // the world whose frames this module runs in (known from the first frame)
    InputState state_;
    VirtualInput virtual_;
    std::vector<std::string> bindingMessages_;
    std::vector<TouchPad*> pads_;
    std::vector<std::string> tappedKeys_, tappedButtons_;  // to release after the next roll-over
    InputListener listener_;
};

// The input module of `w`; throws std::logic_error when it is not installed.
InputModule& input(World& w);

// Registers TouchPad (idempotent).
void registerInputComponents();

}  // namespace engine
