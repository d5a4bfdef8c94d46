#pragma once
// Raw device input for one frame: keys, mouse, touches, the platform back key and game pads.
//
// The window feeds SDL events through handleEvent(); headless runs and the console inject the same
// things through the inject...() calls. Whatever arrives between two frames belongs to the next one:
// the frame loop calls beginFrame() once, after draining the event queue and before any behaviour
// reads input, and every read in that frame then sees the same state.
#include "engine/core/Math.h"
#include "engine/input/ButtonState.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class MouseButton { Left = 0, Middle = 1, Right = 2 };

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    std::int64_t id = 0;
    Vec2 position{0, 0};  // pixels, y from the top
    Vec2 delta{0, 0};     // pixels moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

struct InputEvent;
using InputListener = std::function<void(const InputEvent&)>;

// Gamepad buttons and axes use SDL's game-controller layout (A at the bottom, B on the right).
using GamepadButton = SDL_GameControllerButton;
using GamepadAxis = SDL_GameControllerAxis;

class InputState {
public:
    InputState();
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    // Frame boundary: publishes what arrived since the previous call.
    void beginFrame();
    // A physics step has read the edges (or none will run for them: the game is paused). The Step
    // view of keys, mouse and pad buttons starts over from the current levels.
    void clearStepEdges();
    // Keyboard, mouse, finger, controller and window events; others are ignored.
    void handleEvent(const SDL_Event& event);

    // Screen size in pixels: turns SDL's normalized finger positions into pixels.
    void setScreenSize(Vec2 pixels);
    Vec2 screenSize() const { return screen_; }

    // Keys by name (see KeyNames.h). An unknown name reads false and is logged once.
    bool key(std::string_view name, EdgeView view = EdgeView::Frame) const;
    bool keyDown(std::string_view name, EdgeView view = EdgeView::Frame) const;
    bool keyUp(std::string_view name, EdgeView view = EdgeView::Frame) const;
    ButtonFrame keyState(SDL_Scancode key, EdgeView view = EdgeView::Frame) const;
    static bool isKeyName(std::string_view name);

    // The platform back key: Escape, or Android's back button.
    ButtonFrame backKeyState() const;
    bool backKey() const { return backKeyState().held(); }
    bool backKeyDown() const { return backKeyState().down; }
    bool backKeyUp() const { return backKeyState().up; }

    // Mouse: position in pixels with y from the top; delta since the previous frame; wheel steps.
    Vec2 pointerPosition() const { return pointer_; }
    Vec2 mouseDelta() const { return mouseDelta_; }
    // Whether a key, the mouse (a press, a move, the wheel) or a pad (a button, a stick pushed past
    // half way) was used in this frame; fingers never count.
    bool desktopInputUsed() const { return desktopUsed_; }
    float scrollDelta() const { return scroll_; }
    ButtonFrame mouseButtonState(MouseButton b, EdgeView view = EdgeView::Frame) const {
        return view == EdgeView::Step ? mouseSteps_[index(b)].frame() : mouseFrames_[index(b)];
    }
    bool mouseButton(MouseButton b) const { return mouseButtonState(b).held(); }
    bool mouseButtonDown(MouseButton b) const { return mouseButtonState(b).down; }
    bool mouseButtonUp(MouseButton b) const { return mouseButtonState(b).up; }

    // Touches of this frame, oldest first, so touches().front() is the first finger. A finger that
    // lifts in the frame it landed shows as Began in that frame and as Ended in the next.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* firstTouch() const { return touches_.empty() ? nullptr : &touches_.front(); }

    // Game pads, merged: a button is down when it is down on any pad; an axis reads the pad pushed
    // furthest. Sticks are -1..1 with SDL's signs (left stick y positive is down), triggers 0..1.
    int gamepadCount() const { return static_cast<int>(pads_.size()) - (pads_.count(kInjectedPad) ? 1 : 0); }
    ButtonFrame gamepadButtonState(GamepadButton b, EdgeView view = EdgeView::Frame) const;
    bool gamepadButton(GamepadButton b) const { return gamepadButtonState(b).held(); }
    bool gamepadButtonDown(GamepadButton b) const { return gamepadButtonState(b).down; }
    bool gamepadButtonUp(GamepadButton b) const { return gamepadButtonState(b).up; }
    float gamepadAxis(GamepadAxis a) const;

    // Injection for headless runs and the console; takes effect at the next beginFrame().
    // An unknown key name changes nothing, returns false and, if asked, says "unknown key NAME".
    bool injectKey(std::string_view name, bool down, std::string* error = nullptr);
    void injectKey(SDL_Scancode key, bool down);
    void injectPointer(Vec2 pixels);  // moves the mouse; the move counts into the delta
    void injectPointer(float x, float y) { injectPointer(Vec2{x, y}); }
    void injectMouseMotion(Vec2 deltaPixels);  // relative motion without moving the pointer
    void injectMouseButton(MouseButton b, bool down);
    void injectScroll(float steps);
    // Began adds a finger (a known id is moved instead), Moved moves it, Ended lifts it;
    // Stationary changes nothing. Unknown ids for Moved/Ended are ignored.
    void injectTouch(std::int64_t id, Vec2 pixels, TouchPhase phase);
    void injectGamepadButton(GamepadButton b, bool down);
    void injectGamepadAxis(GamepadAxis a, float value);

    // Lets go of every key, button and finger (the window lost focus; nothing may stay stuck).
    void releaseAll();

    // Every change above, and every window event that changes anything, is one InputEvent handed to
    // the listener and then applied; apply() takes one back (a replay), pads included: a pad that
    // was plugged in when the events were kept needs no device now.
    void setListener(InputListener listener) { listener_ = std::move(listener); }
    void apply(const InputEvent& event);

private:
    static constexpr int kKeyCount = SDL_NUM_SCANCODES;
    static constexpr int kPadButtons = SDL_CONTROLLER_BUTTON_MAX;
    static constexpr int kPadAxes = SDL_CONTROLLER_AXIS_MAX;
    static constexpr std::int32_t kInjectedPad = -1;

    struct Pad {
        SDL_GameController* handle = nullptr;
        std::array<bool, kPadButtons> buttons{};
        std::array<float, kPadAxes> axes{};
    };
    struct PendingTouch {
        std::int64_t id = 0;
        Vec2 position{0, 0};
        Vec2 published{0, 0};
        bool fresh = true;    // not yet published as Began
        bool moved = false;
        bool lifted = false;
        bool done = false;    // Ended has been published
    };

    static int index(MouseButton b) { return static_cast<int>(b); }
    std::optional<SDL_Scancode> lookupKey(std::string_view name) const;
    void onPadAdded(int deviceIndex);
    void applyTouch(std::int64_t id, Vec2 pixels, TouchPhase phase);
    void setPadButton(std::int32_t pad, int button, bool down);
    void refreshPadButton(int button);

    Vec2 screen_{1280, 720};

    std::array<ButtonLatch, kKeyCount> keyLatches_{};
    std::array<ButtonFrame, kKeyCount> keyFrames_{};
    std::array<StepEdges, kKeyCount> keySteps_{};

    Vec2 pointer_{0, 0};
    Vec2 pendingPointer_{0, 0};
    Vec2 mouseDelta_{0, 0};
    Vec2 pendingMouseDelta_{0, 0};
    float scroll_ = 0;
    bool desktopUsed_ = false;
    float pendingScroll_ = 0;
    std::array<ButtonLatch, 3> mouseLatches_{};
    std::array<ButtonFrame, 3> mouseFrames_{};
    std::array<StepEdges, 3> mouseSteps_{};

    std::vector<PendingTouch> pendingTouches_;
    std::vector<Touch> touches_;

    std::map<std::int32_t, Pad> pads_;
    std::array<ButtonLatch, kPadButtons> padLatches_{};
    std::array<ButtonFrame, kPadButtons> padFrames_{};
    std::array<StepEdges, kPadButtons> padSteps_{};
    std::array<float, kPadAxes> padAxes_{};

    mutable std::set<std::string, std::less<>> reportedUnknownKeys_;
    InputListener listener_;
};

}  // namespace engine
