/*
 * Maps keys, mouse, pads and touch to named buttons and axes through replaceable bindings. Once
 * per frame update() samples the sources, merges them with injected presses and stores the results
 * that buttonState() and getAxis() read. Each button is kept in two versions, with and without
 * touch, and each version has frame edges and edges gathered for physics steps. Loading layers the
 * player's file over the shipped defaults, which in turn replace the built-in ones.
 */
#include "engine/input/VirtualInput.h"

#include "engine/core/Spdlog.h"
#include "engine/input/InputState.h"

#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace engine {
namespace {

using nlohmann::json;

// Reads one bindings file, every mistake of it into `errors`.
std::optional<InputBindings> readFile(const std::filesystem::path& file, ErrorList& errors,
                                      const InputBindings::ReadOptions& how, bool* gaveDeadZone = nullptr) {
    json doc;
    if (!readJsonFile(file.string(), doc, errors)) return std::nullopt;
    if (gaveDeadZone) *gaveDeadZone = doc.is_object() && doc.contains("deadZone");
    std::optional<InputBindings> out;
    const JsonReader r(file.string(), errors);
    r.guard([&] { out = InputBindings::fromJson(doc, r, how); });
    // Success means the list is empty, so the caller must pass a fresh ErrorList for each file.
    return errors.empty() ? out : std::nullopt;
}

bool sourceLevel(const InputState& input, const ButtonSource& s, float deadZone) {
    switch (s.device) {
        case ButtonSource::Device::Key: return input.keyState(static_cast<SDL_Scancode>(s.code)).held();
        case ButtonSource::Device::Mouse: return input.mouseButton(static_cast<MouseButton>(s.code));
        case ButtonSource::Device::GamepadButton: return input.gamepadButton(static_cast<GamepadButton>(s.code));
        case ButtonSource::Device::GamepadAxis: {
            float v = input.gamepadAxis(static_cast<GamepadAxis>(s.code));
            // The stricter limit wins: with a threshold of 0.5 and a dead zone of 0.2 the axis
            // must reach 0.5. The value is compared with its sign, so pushing the other way does
            // not press.
            return v >= std::max(s.threshold, deadZone);
        }
        case ButtonSource::Device::Touch: {
            const Touch* t = input.firstTouch();
            return t && t->phase != TouchPhase::Ended;
        }
    }
    return false;
}

// Button sources as frames: keys and buttons carry their own edges (so a tap inside one frame
// counts); pad axes and fingers are levels sampled once a frame.
ButtonFrame sourceFrame(const InputState& input, const ButtonSource& s, float deadZone) {
    switch (s.device) {
        case ButtonSource::Device::Key: return input.keyState(static_cast<SDL_Scancode>(s.code));
        case ButtonSource::Device::Mouse: return input.mouseButtonState(static_cast<MouseButton>(s.code));
        case ButtonSource::Device::GamepadButton:
            return input.gamepadButtonState(static_cast<GamepadButton>(s.code));
        case ButtonSource::Device::GamepadAxis:
        case ButtonSource::Device::Touch: {
            bool level = sourceLevel(input, s, deadZone);
            // A finger that begins this frame is a press even if it lifts before the next.
            bool began = s.device == ButtonSource::Device::Touch && input.firstTouch() &&
                         input.firstTouch()->phase == TouchPhase::Began;
            // No release is reported here; update() compares the level with the previous frame's
            // to find the edges.
            return ButtonFrame{level, began, false};
        }
    }
    return {};
}

// Rescales the rest of the travel so that output starts at 0 at the edge of the dead zone instead
// of jumping. With dz 0.2, an input of 0.6 gives 0.5, -0.6 gives -0.5 and 1 still gives 1. Needs
// dz below 1, or the division breaks down.
float applyDeadZone(float v, float dz) {
    float m = std::fabs(v);
    if (m < dz) return 0;
    return std::copysign((m - dz) / (1 - dz), v);
}

}  // namespace

VirtualInput::VirtualInput() : bindings_(InputBindings::builtIn()) { rebuildRuntime(); }

void VirtualInput::setBindings(InputBindings bindings) {
    bindings_ = std::move(bindings);
    rebuildRuntime();
}

// Makes buttons_ hold exactly the names in bindings_.buttons, which update() relies on. A name
// that survives keeps its levels, edges and injected press, so a button held across a rebinding is
// not forgotten.
void VirtualInput::rebuildRuntime() {
    std::map<std::string, ButtonRuntime, std::less<>> fresh;
    for (const auto& [name, list] : bindings_.buttons) {
        auto old = buttons_.find(name);
        fresh[name] = old != buttons_.end() ? old->second : ButtonRuntime{};
    }
    buttons_ = std::move(fresh);
    // Injected values of axes that no longer exist are dropped. Sampled values are all cleared, so
    // axes without an injected value read 0 until the next update().
    std::erase_if(injectedAxes_, [this](const auto& kv) { return !bindings_.axes.count(kv.first); });
    axisValues_.clear();
}

std::vector<std::string> VirtualInput::loadBindings(const std::filesystem::path& defaultsFile,
                                                    const std::filesystem::path& userFile) {
    std::vector<std::string> messages;
    auto report = [&](std::string msg) {
        spdlog::warn("{}", msg);
        messages.push_back(std::move(msg));
    };

    // Each layer is taken whole or not at all, since readFile() returns nothing after any error; a
    // failure leaves the layers before it in force.
    InputBindings result = InputBindings::builtIn();
    ErrorList shippedErrors;
    if (auto shipped = readFile(defaultsFile, shippedErrors, {})) result = *shipped;
    for (const auto& e : shippedErrors) report("bindings: " + e + "; using the built-in default bindings");

    // With the error code, exists() returns false instead of throwing when the path can't be
    // examined. A missing player file is normal and gives no message.
    std::error_code ec;
    if (!userFile.empty() && std::filesystem::exists(userFile, ec)) {
        ErrorList userErrors;
        bool gaveDeadZone = false;
        // The player's copy was written by hand, perhaps by an older game that called its format "version".
        auto user = readFile(userFile, userErrors, {.partial = true, .oldSpelling = true, .names = &result}, &gaveDeadZone);
        // The flag tells whether the file itself wrote a dead zone, which the parsed value alone
        // can't show.
        if (user) result.overrideWith(*user, gaveDeadZone);
        for (const auto& e : userErrors)
            report("bindings: your bindings file " + e + "; it is left as it is and the default bindings are used");
    }
    setBindings(std::move(result));
    return messages;
}

// Call once per frame, after the input state has been refreshed: publishing injected presses and
// comparing levels with the last call both count calls as frames.
void VirtualInput::update(const InputState& input) {
    const float dz = bindings_.deadZone;
    for (auto& [name, rt] : buttons_) {
        // The lookup can't fail, because rebuildRuntime() keeps both maps on the same names.
        const auto& sources = bindings_.buttons.find(name)->second;
        // Published once and given to both combiners; a second publish in the same frame would
        // advance the latch twice.
        ButtonFrame injected = rt.injected.publish();
        ButtonCombiner all, noTouch;
        all.add(injected);
        noTouch.add(injected);
        for (const ButtonSource& s : sources) {
            ButtonFrame f = sourceFrame(input, s, dz);
            if (s.device == ButtonSource::Device::GamepadAxis || s.device == ButtonSource::Device::Touch) {
                // Level-only sources: derive the press from the previous frame of this button.
                all.addLevel(f.level || f.down, rt.all.level);
                // Compared with the level of the version without touch. Using the combined level
                // would hide a trigger press while a finger already holds the button.
                if (s.device != ButtonSource::Device::Touch) noTouch.addLevel(f.level, rt.noTouch.level);
            } else {
                all.add(f);
                noTouch.add(f);
            }
        }
        // The previous levels are still needed up to this point, so the results are stored only
        // after all sources are combined.
        rt.all = all.result(rt.all.level);
        rt.noTouch = noTouch.result(rt.noTouch.level);
        // Added rather than assigned, so edges from several frames survive until clearStepEdges()
        // when no physics step runs in between.
        rt.allSteps.add(rt.all);
        rt.noTouchSteps.add(rt.noTouch);
    }

    for (const auto& [name, sources] : bindings_.axes) {
        float best = 0;
        for (const AxisSource& s : sources) {
            float v = readAxis(input, s);
            // The largest deflection wins, whatever its sign: 0.4 and -1 give -1. On a tie the
            // source listed first stays.
            if (std::fabs(v) > std::fabs(best)) best = v;
        }
        axisValues_[name] = best;
    }

    // A finger takes precedence over the mouse position.
    const Touch* t = input.firstTouch();
    pointer_ = t ? t->position : input.pointerPosition();
}

float VirtualInput::readAxis(const InputState& input, const AxisSource& s) const {
    float v = 0;
    switch (s.kind) {
        case AxisSource::Kind::Buttons:
            // Opposite buttons held together cancel to 0.
            v = (sourceLevel(input, s.positive, bindings_.deadZone) ? 1.0f : 0.0f) -
                (sourceLevel(input, s.negative, bindings_.deadZone) ? 1.0f : 0.0f);
            break;
        case AxisSource::Kind::GamepadAxis:
            v = applyDeadZone(input.gamepadAxis(static_cast<GamepadAxis>(s.code)), bindings_.deadZone);
            break;
        // Mouse and wheel values are not limited to -1..1: a move of 12 with scale 0.1 gives 1.2,
        // which beats a held key's 1 in update().
        case AxisSource::Kind::MouseX: v = input.mouseDelta().x; break;
        case AxisSource::Kind::MouseY: v = -input.mouseDelta().y; break;  // screen y grows downward
        case AxisSource::Kind::MouseWheel: v = input.scrollDelta(); break;
    }
    if (s.invert) v = -v;
    return v * s.scale;
}

// An injected value hides the devices completely and counts at once, without waiting for update().
// A known axis that has not been sampled yet reads 0 without a warning.
float VirtualInput::getAxis(std::string_view name) const {
    if (auto it = injectedAxes_.find(name); it != injectedAxes_.end()) return it->second;
    if (auto it = axisValues_.find(name); it != axisValues_.end()) return it->second;
    if (!hasAxis(name)) warnUnknown("axis", name);
    return 0;
}

// Passing withTouch as false leaves out bound touch sources but keeps injected presses, which are
// in both versions.
ButtonFrame VirtualInput::buttonState(std::string_view name, bool withTouch, EdgeView view) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) {
        warnUnknown("button", name);
        return {};
    }
    const ButtonRuntime& rt = it->second;
    if (view == EdgeView::Step) return withTouch ? rt.allSteps.frame() : rt.noTouchSteps.frame();
    return withTouch ? rt.all : rt.noTouch;
}

// Call after a physics step has read the edges, or the next step sees them again. The frame view
// is not affected.
void VirtualInput::clearStepEdges() {
    for (auto& [name, rt] : buttons_) {
        rt.allSteps.clear();
        rt.noTouchSteps.clear();
    }
}

// Only sets the latch; readers see the change after the next update() publishes it.
bool VirtualInput::setButton(std::string_view name, bool down) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    it->second.injected.set(down);
    return true;
}

bool VirtualInput::setAxis(std::string_view name, float value) {
    if (!hasAxis(name)) return false;
    // Zero removes the injection and hands the axis back to the devices; it does not pin the axis
    // at 0.
    if (value == 0) {
        if (auto it = injectedAxes_.find(name); it != injectedAxes_.end()) injectedAxes_.erase(it);
    } else {
        injectedAxes_[std::string(name)] = value;
    }
    return true;
}

// Axes return to their sampled values at once, while buttons change at the next update().
void VirtualInput::clearInjected() {
    injectedAxes_.clear();
    for (auto& [name, rt] : buttons_) rt.injected.release();
}

void VirtualInput::warnUnknown(std::string_view kind, std::string_view name) const {
    // The kind is part of the key, so one name asked for both as an axis and as a button is warned
    // about once for each.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (warned_.insert(key).second) spdlog::warn("input: unknown virtual {} '{}'", kind, name);
}

}  // namespace engine
