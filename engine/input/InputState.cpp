/*
 * Turns SDL events and injected input into per-frame state of keys, mouse, touches and game pads.
 * handleEvent() and the inject calls translate what arrives into InputEvent values, and apply()
 * hands each one to the listener before writing it into latches, pending fields or pads_. Reads of
 * keys, mouse, touches, pad buttons and axes see only what beginFrame() copied out of those, so an
 * event has no effect on them until the next call. Button edges also go into the step arrays,
 * which keep them until clearStepEdges().
 */
#include "engine/input/InputState.h"

#include "engine/core/Spdlog.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyNames.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Only three buttons have a latch. For others, such as side buttons, this returns nothing, and
// handleEvent() then moves the pointer but records no press.
std::optional<MouseButton> mouseButtonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        default: return std::nullopt;
    }
}

// Sint16 runs from -32768 to 32767, so the lowest value divides to slightly past -1 (about
// -1.00003); the clamp brings it back to -1.
float normalizeAxis(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

InputState::InputState() = default;

// Pads created by injection or by a replayed PadAdded have no device behind them, so their handle
// is null and there is nothing to close.
InputState::~InputState() {
    for (auto& [id, pad] : pads_)
        if (pad.handle) SDL_GameControllerClose(pad.handle);
}

void InputState::setScreenSize(Vec2 pixels) {
    // A size with a zero or negative side is ignored and the last good one stays, because finger
    // positions are scaled by it and TouchControls may divide by it.
    if (pixels.x > 0 && pixels.y > 0) screen_ = pixels;
}

void InputState::beginFrame() {
    // publish() is called once per latch and frame, and its result feeds both views, so the Frame
    // and Step views are built from the same edges.
    for (int i = 0; i < kKeyCount; ++i) {
        keyFrames_[i] = keyLatches_[i].publish();
        keySteps_[i].add(keyFrames_[i]);
    }
    for (int i = 0; i < 3; ++i) {
        mouseFrames_[i] = mouseLatches_[i].publish();
        mouseSteps_[i].add(mouseFrames_[i]);
    }

    // The pointer is a position and stays until the next event. Motion and scroll are sums since
    // the last call and must return to zero, or old movement would count again every frame.
    pointer_ = pendingPointer_;
    mouseDelta_ = pendingMouseDelta_;
    pendingMouseDelta_ = {0, 0};
    scroll_ = pendingScroll_;
    pendingScroll_ = 0;

    touches_.clear();
    // touches_ is rebuilt in the order of pendingTouches_, where new fingers are appended at the
    // end; that is what makes the list oldest first.
    for (PendingTouch& p : pendingTouches_) {
        Touch t;
        t.id = p.id;
        t.position = p.position;
        if (p.fresh) {
            // A finger that landed and lifted within one frame still begins here; it ends next frame.
            t.phase = TouchPhase::Began;
            p.fresh = false;
        } else {
            // published is where the previous frame showed the finger, so moves in between add up:
            // from x 100 via 110 to 130 gives a delta of 30. Lifted wins over moved, so a last
            // move still shows in the delta of the Ended touch.
            t.delta = p.position - p.published;
            t.phase = p.lifted ? TouchPhase::Ended : (p.moved ? TouchPhase::Moved : TouchPhase::Stationary);
            p.done = p.lifted;
        }
        p.published = p.position;
        p.moved = false;
        touches_.push_back(t);
    }
    // Entries go only after Ended has been put into touches_. A finger shown as Began in this pass
    // is not done even if it has lifted, so it stays for one more frame.
    std::erase_if(pendingTouches_, [](const PendingTouch& p) { return p.done; });

    for (int b = 0; b < kPadButtons; ++b) {
        padFrames_[b] = padLatches_[b].publish();
        padSteps_[b].add(padFrames_[b]);
    }
    for (int a = 0; a < kPadAxes; ++a) {
        // The value furthest from zero wins with its sign kept: 0.4 on one pad and -0.9 on another
        // reads -0.9. On equal magnitudes the pad with the lower id stays, as the map is sorted by
        // id.
        float best = 0;
        for (const auto& [id, pad] : pads_)
            if (std::fabs(pad.axes[a]) > std::fabs(best)) best = pad.axes[a];
        padAxes_[a] = best;
    }

    // This runs last because it reads the frame values published above. Buttons count in the frame
    // they go down, not while held, but a stick counts for as long as it stays beyond 0.5.
    desktopUsed_ = mouseDelta_ != Vec2{0, 0} || scroll_ != 0;
    for (const auto& f : keyFrames_) desktopUsed_ = desktopUsed_ || f.down;
    for (const auto& f : mouseFrames_) desktopUsed_ = desktopUsed_ || f.down;
    for (const auto& f : padFrames_) desktopUsed_ = desktopUsed_ || f.down;
    for (float a : padAxes_) desktopUsed_ = desktopUsed_ || std::fabs(a) > 0.5f;
}

// Only the step arrays are cleared, so Frame readers still see the edges of the current frame.
void InputState::clearStepEdges() {
    for (auto& s : keySteps_) s.clear();
    for (auto& s : mouseSteps_) s.clear();
    for (auto& s : padSteps_) s.clear();
}

void InputState::handleEvent(const SDL_Event& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case SDL_KEYDOWN:
            // SDL keeps sending KEYDOWN while a key is held. Dropping the repeats keeps one
            // physical press as one down event.
            if (!e.key.repeat) injectKey(e.key.keysym.scancode, true);
            break;
        case SDL_KEYUP:
            injectKey(e.key.keysym.scancode, false);
            break;
        case SDL_MOUSEMOTION:
            // Touches come through the finger events; SDL's mouse copies of them would press Fire1
            // under the stick.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            apply({.type = T::PointerTo, .x = static_cast<float>(e.motion.x), .y = static_cast<float>(e.motion.y)});
            // The delta uses SDL's relative values instead of position differences, so it also
            // works in relative mouse mode, where the cursor does not travel.
            apply({.type = T::MouseMotion, .x = static_cast<float>(e.motion.xrel), .y = static_cast<float>(e.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The pointer is set before the button so that a click is seen at its own position
            // even when no motion event came first. This adds nothing to the mouse delta.
            apply({.type = T::PointerTo, .x = static_cast<float>(e.button.x), .y = static_cast<float>(e.button.y)});
            if (auto b = mouseButtonFromSdl(e.button.button)) injectMouseButton(*b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            injectScroll(e.wheel.preciseY);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: (0.5, 0.5) on a 1280 by 720
            // screen becomes (640, 360).
            Vec2 px{e.tfinger.x * screen_.x, e.tfinger.y * screen_.y};
            TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            injectTouch(static_cast<std::int64_t>(e.tfinger.fingerId), px, phase);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For the added event SDL puts a device index in which; in the other controller events
            // it is the instance id, the key used in pads_.
            onPadAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pads_.count(e.cdevice.which)) apply({.type = T::PadRemoved, .id = e.cdevice.which});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Events from pads that were never opened are dropped here, since applying them would
            // create an entry in pads_. The button is unsigned, so only the upper bound needs a
            // check.
            if (pads_.count(e.cbutton.which) && e.cbutton.button < kPadButtons)
                apply({.type = T::PadButton, .code = e.cbutton.button, .id = e.cbutton.which, .down = e.type == SDL_CONTROLLERBUTTONDOWN});
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (pads_.count(e.caxis.which) && e.caxis.axis < kPadAxes)
                apply({.type = T::PadAxis, .code = e.caxis.axis, .id = e.caxis.which, .x = normalizeAxis(e.caxis.value)});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                setScreenSize({static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                releaseAll();
            break;
        default:
            break;
    }
}

void InputState::apply(const InputEvent& e) {
    using T = InputEvent::Type;
    // The listener gets the event as it came, before range checks and clamping: an axis value of 2
    // is passed on as 2 but stored as 1. An empty std::function throws when called, hence the
    // test.
    if (listener_) listener_(e);
    switch (e.type) {
        case T::Key:
            // The code may come straight from a caller of apply(), so it is checked before it
            // indexes the array, as in the cases below.
            if (e.code > SDL_SCANCODE_UNKNOWN && e.code < kKeyCount) keyLatches_[e.code].set(e.down);
            break;
        case T::MouseButton:
            if (e.code >= 0 && e.code < 3) mouseLatches_[e.code].set(e.down);
            break;
        case T::PointerTo:
            pendingPointer_ = {e.x, e.y};
            break;
        case T::MouseMotion:
            pendingMouseDelta_ += Vec2{e.x, e.y};
            break;
        case T::Scroll:
            pendingScroll_ += e.x;
            break;
        case T::Touch:
            applyTouch(e.id, Vec2{e.x, e.y}, e.phase);
            break;
        case T::PadAdded:
            // operator[] creates an entry with no handle if the id is new and leaves an existing
            // pad untouched.
            pads_[static_cast<std::int32_t>(e.id)];
            break;
        case T::PadRemoved: {
            auto it = pads_.find(static_cast<std::int32_t>(e.id));
            if (it == pads_.end()) break;
            // Pad does not close its own handle, so that happens before the erase. The buttons are
            // refreshed after it, when the pad no longer counts. Axes need no such step because
            // beginFrame() merges them afresh.
            if (it->second.handle) SDL_GameControllerClose(it->second.handle);
            pads_.erase(it);
            // Buttons held on the pad that went away are let go, so nothing stays pressed.
            for (int b = 0; b < kPadButtons; ++b) refreshPadButton(b);
            spdlog::info("input: game pad disconnected");
            break;
        }
        case T::PadButton:
            if (e.code >= 0 && e.code < kPadButtons) setPadButton(static_cast<std::int32_t>(e.id), e.code, e.down);
            break;
        case T::PadAxis:
            // An id not seen before gets its entry here, which is how the injected pad comes into
            // being.
            if (e.code >= 0 && e.code < kPadAxes) pads_[static_cast<std::int32_t>(e.id)].axes[e.code] = std::clamp(e.x, -1.0f, 1.0f);
            break;
        case T::ReleaseAll:
            for (ButtonLatch& l : keyLatches_) l.release();
            for (ButtonLatch& l : mouseLatches_) l.release();
            // The stored pad state has to be cleared too. If only the latches were released, the
            // next refreshPadButton() would find the old true values and press the buttons again.
            for (auto& [id, pad] : pads_) {
                pad.buttons.fill(false);
                pad.axes.fill(0);
            }
            for (int b = 0; b < kPadButtons; ++b) refreshPadButton(b);
            // Lifted fingers stay in the list until beginFrame() has reported them as Ended. Later
            // moves of the same finger are ignored, because applyTouch() skips lifted entries.
            for (PendingTouch& p : pendingTouches_) p.lifted = true;
            break;
        case T::VirtualButton:
        case T::VirtualAxis:
            break;  // the input module's own
    }
}

// Game code may ask for the same wrong name every frame, so reported names are remembered to keep
// the log short. The set is mutable because the key getters are const.
std::optional<SDL_Scancode> InputState::lookupKey(std::string_view name) const {
    auto key = keyFromName(name);
    if (!key && !reportedUnknownKeys_.count(name)) {
        reportedUnknownKeys_.emplace(name);
        spdlog::warn("input: unknown key {}", name);
    }
    return key;
}

bool InputState::isKeyName(std::string_view name) { return keyFromName(name).has_value(); }

// An out-of-range scancode gives an empty frame. The Frame view changes only in beginFrame(),
// while the Step view can hold edges from several frames.
ButtonFrame InputState::keyState(SDL_Scancode key, EdgeView view) const {
    if (key <= SDL_SCANCODE_UNKNOWN || key >= kKeyCount) return {};
    return view == EdgeView::Step ? keySteps_[key].frame() : keyFrames_[key];
}

bool InputState::key(std::string_view name, EdgeView view) const {
    auto k = lookupKey(name);
    return k && keyState(*k, view).held();
}

bool InputState::keyDown(std::string_view name, EdgeView view) const {
    auto k = lookupKey(name);
    return k && keyState(*k, view).down;
}

bool InputState::keyUp(std::string_view name, EdgeView view) const {
    auto k = lookupKey(name);
    return k && keyState(*k, view).up;
}

// The two keys are joined field by field, so letting go of one while the other is held sets up
// although level is still true.
ButtonFrame InputState::backKeyState() const {
    ButtonFrame esc = keyState(SDL_SCANCODE_ESCAPE);
    ButtonFrame back = keyState(SDL_SCANCODE_AC_BACK);
    return {esc.level || back.level, esc.down || back.down, esc.up || back.up};
}

ButtonFrame InputState::gamepadButtonState(GamepadButton b, EdgeView view) const {
    // SDL's enum has an invalid value of -1, so both ends are checked before indexing.
    if (b < 0 || b >= kPadButtons) return {};
    return view == EdgeView::Step ? padSteps_[b].frame() : padFrames_[b];
}

float InputState::gamepadAxis(GamepadAxis a) const {
    if (a < 0 || a >= kPadAxes) return 0;
    return padAxes_[a];
}

// This uses keyFromName() instead of lookupKey(), so a wrong name is reported through error and
// not in the log. On success error is left alone.
bool InputState::injectKey(std::string_view name, bool down, std::string* error) {
    auto k = keyFromName(name);
    if (!k) {
        if (error) *error = "unknown key " + std::string(name);
        return false;
    }
    injectKey(*k, down);
    return true;
}

void InputState::injectKey(SDL_Scancode key, bool down) {
    if (key <= SDL_SCANCODE_UNKNOWN || key >= kKeyCount) return;
    apply({.type = InputEvent::Type::Key, .code = key, .down = down});
}

void InputState::injectPointer(Vec2 pixels) {
    // The move is measured from the pending pointer, not the published one, so several calls in
    // one frame add up: from x 100 to 110 and then 130 gives 10 + 20 = 30. It must be taken before
    // PointerTo overwrites that position.
    const Vec2 moved = pixels - pendingPointer_;
    apply({.type = InputEvent::Type::MouseMotion, .x = moved.x, .y = moved.y});
    apply({.type = InputEvent::Type::PointerTo, .x = pixels.x, .y = pixels.y});
}

void InputState::injectMouseMotion(Vec2 deltaPixels) {
    apply({.type = InputEvent::Type::MouseMotion, .x = deltaPixels.x, .y = deltaPixels.y});
}

void InputState::injectMouseButton(MouseButton b, bool down) {
    apply({.type = InputEvent::Type::MouseButton, .code = index(b), .down = down});
}

// The wheel amount travels in the x field, which is where apply() reads it for Scroll.
void InputState::injectScroll(float steps) { apply({.type = InputEvent::Type::Scroll, .x = steps}); }

void InputState::injectTouch(std::int64_t id, Vec2 pixels, TouchPhase phase) {
    // Returning here keeps an event that changes nothing from reaching the listener.
    if (phase == TouchPhase::Stationary) return;
    apply({.type = InputEvent::Type::Touch, .id = id, .x = pixels.x, .y = pixels.y, .phase = phase});
}

void InputState::applyTouch(std::int64_t id, Vec2 pixels, TouchPhase phase) {
    // Lifted entries are skipped, so a finger id that SDL uses again before the old touch was
    // reported as Ended starts a new entry instead of reviving the old one.
    auto it = std::find_if(pendingTouches_.begin(), pendingTouches_.end(),
                           [id](const PendingTouch& p) { return p.id == id && !p.lifted; });
    switch (phase) {
        case TouchPhase::Began:
            if (it == pendingTouches_.end()) {
                PendingTouch p;
                p.id = id;
                p.position = p.published = pixels;
                pendingTouches_.push_back(p);
                return;
            }
            [[fallthrough]];
        case TouchPhase::Moved:
            // A move to the same position does not set moved, so the finger still reads
            // Stationary.
            if (it != pendingTouches_.end() && it->position != pixels) {
                it->position = pixels;
                it->moved = true;
            }
            break;
        case TouchPhase::Ended:
            if (it != pendingTouches_.end()) {
                it->position = pixels;
                it->lifted = true;
            }
            break;
        case TouchPhase::Stationary:
            break;
    }
}

// Injected buttons live on a pad entry of their own with id -1, which no real instance id uses.
// They merge with real pads like one more device, and gamepadCount() leaves that entry out.
void InputState::injectGamepadButton(GamepadButton b, bool down) {
    if (b < 0 || b >= kPadButtons) return;
    apply({.type = InputEvent::Type::PadButton, .code = b, .id = kInjectedPad, .down = down});
}

void InputState::injectGamepadAxis(GamepadAxis a, float value) {
    if (a < 0 || a >= kPadAxes) return;
    apply({.type = InputEvent::Type::PadAxis, .code = a, .id = kInjectedPad, .x = value});
}

void InputState::releaseAll() { apply({.type = InputEvent::Type::ReleaseAll}); }

void InputState::onPadAdded(int deviceIndex) {
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (instance >= 0 && pads_.count(instance)) return;  // already open (startup sends added events too)
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        spdlog::warn("input: a game pad was plugged in but could not be opened: {}", SDL_GetError());
        return;
    }
    // The id is read again from the opened pad, because the lookup by device index may have failed
    // with a negative value.
    instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    // The event carries only the id and creates the entry; the handle is added afterwards. A
    // replay of the same event therefore yields a pad without a device.
    apply({.type = InputEvent::Type::PadAdded, .id = instance});
    pads_[instance].handle = handle;
    const char* name = SDL_GameControllerName(handle);
    spdlog::info("input: game pad connected: {}", name ? name : "(unnamed)");
}

void InputState::setPadButton(std::int32_t pad, int button, bool down) {
    pads_[pad].buttons[button] = down;
    refreshPadButton(button);
}

// The latch follows all pads together: if two pads hold the same button and one lets go, it stays
// down until the second does too.
void InputState::refreshPadButton(int button) {
    bool any = std::any_of(pads_.begin(), pads_.end(), [button](const auto& p) { return p.second.buttons[button]; });
    padLatches_[button].set(any);
}

}  // namespace engine
