#pragma once
// The engine's named buttons and axes ("Fire1", "Fire3", "Mouse X", "Horizontal", "Jump", ...), read
// directly by behaviours such as the lock close-ups and fed from InputState through the bindings.
// On a touch screen the first finger acts as "Fire1" (source "touch:first") and as the pointer.
#include "engine/core/Math.h"
#include "engine/input/ButtonState.h"
#include "engine/input/InputBindings.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState;

class VirtualInput {
public:
    VirtualInput();  // starts with the built-in bindings

    // Loads the shipped defaults, then the player's copy on top of them (it may be absent: an empty
    // path or a missing file is no error). A file that cannot be read or has mistakes is skipped
    // with a log line for each mistake, naming the file and the JSON pointer; the result is always
    // usable. Returns the messages that were logged.
    std::vector<std::string> loadBindings(const std::filesystem::path& defaultsFile,
                                          const std::filesystem::path& userFile = {});
    void setBindings(InputBindings bindings);
    const InputBindings& bindings() const { return bindings_; }

    // Once per frame, after InputState::beginFrame().
    void update(const InputState& input);

    // Unknown names read false / 0 and are logged once.
    bool getButton(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, true, view).held(); }
    bool getButtonDown(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, true, view).down; }
    bool getButtonUp(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, true, view).up; }
    float getAxis(std::string_view name) const;
    // withTouch = false leaves out the "touch:first" sources: the touch controls read the desktop
    // side through this, so that a finger on the on-screen stick is no Fire1.
    ButtonFrame buttonState(std::string_view name, bool withTouch = true, EdgeView view = EdgeView::Frame) const;
    // A physics step has read the edges (see InputState::clearStepEdges).
    void clearStepEdges();
    bool hasButton(std::string_view name) const { return bindings_.buttons.count(name) != 0; }
    bool hasAxis(std::string_view name) const { return bindings_.axes.count(name) != 0; }

    // The first finger while one is down, else the mouse; pixels, y from the top.
    Vec2 pointerPosition() const { return pointer_; }

    // Injection for headless runs and the console, ahead of device input from the next update().
    // A button injected down stays down until injected up. An injected axis holds its value until
    // it is set back to 0 or cleared. Unknown names return false and change nothing.
    bool setButton(std::string_view name, bool down);
    bool setAxis(std::string_view name, float value);
    void clearInjected();

private:
    struct ButtonRuntime {
        ButtonFrame all, noTouch;
        StepEdges allSteps, noTouchSteps;
        ButtonLatch injected;
    };
    float readAxis(const InputState& input, const AxisSource& src) const;
    void warnUnknown(std::string_view kind, std::string_view name) const;
    void rebuildRuntime();

    InputBindings bindings_;
    std::map<std::string, ButtonRuntime, std::less<>> buttons_;
    std::map<std::string, float, std::less<>> axisValues_;
    std::map<std::string, float, std::less<>> injectedAxes_;
    Vec2 pointer_{0, 0};
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
