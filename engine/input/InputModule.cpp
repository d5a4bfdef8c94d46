/*
 * Rolls the device state, the named buttons and axes and the live touch pads over together once a
 * frame, and feeds them changes from the console or a replay. Key, pointer and mouse changes go to
 * the device state, while named buttons and axes go to the virtual input and to each live pad. A
 * tap is a press made now plus a name in a queue, and the next roll-over turns that name into a
 * release for the frame after. Checked entry points refuse unknown names before anything changes;
 * the unchecked ones beneath them also serve replays and queued releases. The listener is told of
 * a named change before it is applied.
 */
#include "engine/input/InputModule.h"

#include "engine/core/Text.h"

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/TouchPad.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace engine {

// The messages from loading are kept for bindingMessages(). A failed controller start is only
// logged, so the module still works with the other devices.
InputModule::InputModule(const std::filesystem::path& defaultsFile, const std::filesystem::path& userFile, bool windowed) {
    bindingMessages_ = virtual_.loadBindings(defaultsFile, userFile);
    if (windowed) {
        padSubsystem_.open = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!padSubsystem_.open) log::warn("game pads are not available: {}", SDL_GetError());
    }
}

// SDL counts the starts of a subsystem, so a quit is due only for a start that succeeded.
InputModule::PadSubsystem::~PadSubsystem() {
    if (open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void InputModule::beginFrame(World& w) {
    // edgeView() asks this world's clock whether a physics step is running; until it is set, reads
    // use the frame's edges.
    world_ = &w;
    auto& env = w.env();
    state_.setScreenSize(Vec2{static_cast<float>(env.screenWidth), static_cast<float>(env.screenHeight)});
    // The order matters: the virtual input reads the device state just published, and the pads
    // read both. Updating either one earlier would show it the previous frame's input.
    state_.beginFrame();
    virtual_.update(state_);
    // The on-screen controls show while the player plays by touch and step aside for a keyboard,
    // mouse or pad; they answer either way.
    if (!state_.touches().empty()) env.touchScreen = true;
    else if (state_.desktopInputUsed()) env.touchScreen = false;
    const Vec2 screen = state_.screenSize();
    for (TouchPad* pad : pads_) pad->controls().update(state_, virtual_, screen);

    // A tap pressed before this frame lets go now, so the release belongs to the next frame.
    for (const auto& k : tappedKeys_) state_.injectKey(k, false);
    // applyButton() and not setButton(), which would erase from the very list this loop walks. It
    // also tells the listener, so a recording holds the release. For example, a tap before frame 5
    // reads pressed in frame 5; its release is made here and shows in frame 6.
    for (const auto& b : tappedButtons_) applyButton(b, false);
    tappedKeys_.clear();
    tappedButtons_.clear();

    // While the game stands still no physics step runs: a press on the pause menu is no punch
    // waiting for the game to go on.
    if (w.time().deltaTime() <= 0) clearStepEdges();
}

void InputModule::physicsStep(World&, float) { clearStepEdges(); }

// The three stores keep their own step edges and must be cleared together, or one press could be
// read by a second physics step through the store that was missed.
void InputModule::clearStepEdges() {
    state_.clearStepEdges();
    virtual_.clearStepEdges();
    for (TouchPad* pad : pads_) pad->controls().clearStepEdges();
}

// For example, a tap of "space" followed by a "down" before the next frame leaves the key held. If
// the name stayed in the queue, the roll-over would let it go after one frame.
bool InputModule::setKey(const std::string& name, bool down, std::string& error) {
    // A fresh press or release overrides a tap still waiting to let go.
    tappedKeys_.erase(std::remove(tappedKeys_.begin(), tappedKeys_.end(), name), tappedKeys_.end());
    return state_.injectKey(name, down, &error);
}

bool InputModule::tapKey(const std::string& name, std::string& error) {
    // Goes through setKey() first, which checks the name and removes an older entry for it. The
    // name is queued only afterwards, so it stands in the list at most once and is not erased
    // again by its own press.
    if (!setKey(name, true, error)) return false;
    tappedKeys_.push_back(name);
    return true;
}

// A name counts as known when either the bindings or a live pad has it, so the answer can change
// as pads join and leave.
bool InputModule::knownButton(const std::string& name) const {
    if (virtual_.hasButton(name)) return true;
    return std::any_of(pads_.begin(), pads_.end(), [&](TouchPad* p) { return p->hasButton(name); });
}

bool InputModule::knownAxis(const std::string& name) const {
    if (virtual_.hasAxis(name)) return true;
    return std::any_of(pads_.begin(), pads_.end(), [&](TouchPad* p) { return p->hasAxis(name); });
}

bool InputModule::setButton(const std::string& name, bool down, std::string& error) {
    // The comma expression sets the message and then yields false. Refusing here, before the queue
    // or the stores are touched, also keeps unknown names from reaching the listener.
    if (!knownButton(name)) return error = "unknown button \"" + name + "\"", false;
    tappedButtons_.erase(std::remove(tappedButtons_.begin(), tappedButtons_.end(), name), tappedButtons_.end());
    applyButton(name, down);
    return true;
}

// The shared path for console presses, tap releases and replayed events. It does not check the
// name, and it passes the change to the virtual input and to each live pad whether or not that one
// has such a button.
void InputModule::applyButton(const std::string& name, bool down) {
    if (listener_) listener_({.type = InputEvent::Type::VirtualButton, .down = down, .name = name});
    virtual_.setButton(name, down);
    for (TouchPad* pad : pads_) down ? pad->controls().pressButton(name) : pad->controls().releaseButton(name);
}

// Expects a value already clamped to -1..1, as both callers do, so the value the listener hears is
// the value applied.
void InputModule::applyAxis(const std::string& name, float value) {
    if (listener_) listener_({.type = InputEvent::Type::VirtualAxis, .x = value, .name = name});
    virtual_.setAxis(name, value);
    for (TouchPad* pad : pads_) pad->controls().setAxis(name, value);
}

// Two places report changes: this class for named buttons and axes, the device state for its own
// events. Both need the listener, so it is copied here before being moved on.
void InputModule::setListener(InputListener listener) {
    listener_ = listener;
    state_.setListener(std::move(listener));
}

// The device state knows nothing of named buttons and axes, so those two kinds are handled here
// and the others are passed down. Since the named ones take the same path as live input, a
// listener hears them during a replay too. The axis value is clamped because this path goes around
// setAxis().
void InputModule::apply(const InputEvent& event) {
    switch (event.type) {
        case InputEvent::Type::VirtualButton: return applyButton(event.name, event.down);
        case InputEvent::Type::VirtualAxis: return applyAxis(event.name, std::clamp(event.x, -1.0f, 1.0f));
        default: return state_.apply(event);
    }
}

bool InputModule::tapButton(const std::string& name, std::string& error) {
    if (!setButton(name, true, error)) return false;
    // Queued after the press, because setButton() removes this name from the queue.
    tappedButtons_.push_back(name);
    return true;
}

bool InputModule::setAxis(const std::string& name, float value, std::string& error) {
    if (!knownAxis(name)) return error = "unknown axis \"" + name + "\"", false;
    // Tested before clamping because std::clamp hands a NaN back unchanged. Infinity is refused as
    // well, while a finite 3 is accepted and becomes 1.
    if (!std::isfinite(value)) return error = "axis " + name + ": the value must be a number", false;
    applyAxis(name, std::clamp(value, -1.0f, 1.0f));
    return true;
}

// The list does not own its pads, and beginFrame() calls each of them, so a pad must be removed
// before it is destroyed. Adding a pad twice has no effect; otherwise it would be updated twice a
// frame.
void InputModule::addPad(TouchPad* pad) {
    if (std::find(pads_.begin(), pads_.end(), pad) == pads_.end()) pads_.push_back(pad);
}

// Removing a pad that is not in the list does nothing.
void InputModule::removePad(TouchPad* pad) { pads_.erase(std::remove(pads_.begin(), pads_.end(), pad), pads_.end()); }

TouchPad* InputModule::joystick() const {
    for (TouchPad* p : pads_)
        if (p->object().name() == "Joystick") return p;
    // Falls back to the pad that has been in the list longest, and to null when none is live, so
    // callers must test the result.
    return pads_.empty() ? nullptr : pads_.front();
}

namespace {


// "NAME VALUE" where NAME may hold spaces: the value is the last word.
bool splitLastNumber(const std::string& s, std::string& name, float& value) {
    std::string t = trim(s);
    // For "Mouse X 0.5" the last blank stands before "0.5", which leaves "Mouse X" as the name. A
    // single word has no blank and is refused.
    size_t sp = t.find_last_of(" \t");
    if (sp == std::string::npos) return false;
    name = trim(t.substr(0, sp));
    std::string num = t.substr(sp + 1);
    try {
        size_t used = 0;
        value = std::stof(num, &used);
        // std::stof stops at the first character it cannot use, so "0.5x" gives 0.5 with 3 of 4
        // characters read and is refused here. Text with no number or one out of range throws
        // instead. "nan" and "inf" do pass, and setAxis() refuses them.
        return used == num.size() && !name.empty();
    } catch (...) {
        return false;
    }
}

}  // namespace

// The handlers capture this module, so it must outlive their use by the console.
void InputModule::addConsoleCommands(Console& console) {
    // `tap` runs the one frame in which the key or button reads pressed before the next command;
    // its release shows in the frame after that.
    console.addCommand("key", [this](Console& c, const std::string& args, std::string& err) {
        auto [verb, name] = splitFirstWord(args);
        if (name.empty() || (verb != "down" && verb != "up" && verb != "tap")) return err = "key needs down|up|tap NAME", false;
        // The frame runs only if the tap was accepted. The comma discards the result of
        // runFrames() and makes the command succeed.
        if (verb == "tap") return tapKey(name, err) && (c.runFrames(1), true);
        return setKey(name, verb == "down", err);
    });
    console.addCommand("button", [this](Console& c, const std::string& args, std::string& err) {
        auto [verb, name] = splitFirstWord(args);
        if (name.empty() || (verb != "down" && verb != "up" && verb != "tap")) return err = "button needs down|up|tap NAME", false;
        if (verb == "tap") return tapButton(name, err) && (c.runFrames(1), true);
        return setButton(name, verb == "down", err);
    });
    console.addCommand("axis", [this](Console&, const std::string& args, std::string& err) {
        std::string name;
        float value = 0;
        if (!splitLastNumber(args, name, value)) return err = "axis needs NAME VALUE (a number from -1 to 1)", false;
        return setAxis(name, value, err);
    });
    console.addCommand("pointer", [this](Console&, const std::string& args, std::string& err) {
        std::istringstream in(args);
        float x = 0, y = 0;
        std::string extra;
        // Reading one more word must fail: "100 200" is accepted, "100 200 5" is not.
        if (!(in >> x >> y) || (in >> extra) || !std::isfinite(x) || !std::isfinite(y))
            return err = "pointer needs X Y in pixels (y from the top)", false;
        setPointer(Vec2{x, y});
        return true;
    });
    // The mouse buttons themselves, for what reads button 0 directly (lock containers, close-ups).
    console.addCommand("mouse", [this](Console&, const std::string& args, std::string& err) {
        std::istringstream in(args);
        std::string action, which, extra;
        in >> action >> which;
        // Only the action and the end of the line are judged here; the button name is checked
        // below, where an absent one is an empty word and is refused.
        const bool ok = (action == "down" || action == "up") && !(in >> extra);
        MouseButton b = MouseButton::Left;
        if (which == "middle") b = MouseButton::Middle;
        else if (which == "right") b = MouseButton::Right;
        else if (which != "left") return err = "mouse down|up left|middle|right", false;
        if (!ok) return err = "mouse down|up left|middle|right", false;
        state_.injectMouseButton(b, action == "down");
        return true;
    });
    // input.button NAME, input.buttonDown NAME, input.buttonUp NAME, input.axis NAME: as the
    // "Joystick" pad reports it when one is live and knows the name, else the engine's buttons.
    // input.key/keyDown/keyUp NAME, input.pointer, input.touchScreen, input.touches, input.back.
    console.addExpression("input.", [this](Console& c, const std::string& rest, Json& out, std::string& err) {
        auto [what, name] = splitFirstWord(rest);
        TouchPad* pad = joystick();
        if (what == "button" || what == "buttonDown" || what == "buttonUp") {
            if (!knownButton(name)) return err = "unknown button \"" + name + "\"", false;
            // The pad is asked first, but only for a button it has. The whole frame state is
            // copied once, and the three expressions pick held, down or up from it.
            ButtonFrame f = pad && pad->hasButton(name) ? pad->controls().buttonState(name) : virtual_.buttonState(name);
            out = what == "button" ? f.held() : what == "buttonDown" ? f.down : f.up;
            return true;
        }
        if (what == "axis") {
            if (!knownAxis(name)) return err = "unknown axis \"" + name + "\"", false;
            out = pad && pad->hasAxis(name) ? pad->getAxis(name) : virtual_.getAxis(name);
            return true;
        }
        if (what == "key" || what == "keyDown" || what == "keyUp") {
            if (!InputState::isKeyName(name)) return err = "unknown key \"" + name + "\"", false;
            out = what == "key" ? state_.key(name) : what == "keyDown" ? state_.keyDown(name) : state_.keyUp(name);
            return true;
        }
        if (what == "pointer") {
            // Taken from the virtual input and not from the device state, so it follows the first
            // finger while one is down, as behaviours see it.
            Vec2 p = virtual_.pointerPosition();
            out = Json::array({p.x, p.y});
            return true;
        }
        // The flag beginFrame() last set; it keeps its value through frames with neither touch nor
        // desktop input.
        if (what == "touchScreen") return out = c.world().env().touchScreen, true;
        if (what == "touches") return out = static_cast<int>(state_.touches().size()), true;
        if (what == "back") return out = state_.backKeyDown(), true;
        err = "unknown input expression \"input." + what + "\"";
        return false;
    });
}

// Returns a reference so that callers need no null test; a world set up without the module fails
// here, at the first use.
InputModule& input(World& w) {
    auto* m = w.module<InputModule>();
    if (!m) throw std::logic_error("the input module is not installed");
    return *m;
}

void registerInputComponents() { TypeRegistry::add<TouchPad>("TouchPad"); }

}  // namespace engine
