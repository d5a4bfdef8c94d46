/*
 * Lets fingers on screen zones drive named buttons and axes, and merges them with desktop and
 * injected input. update() does the work once per frame, after InputState has published its
 * touches: it gives new fingers to zones, reads each zone, then computes the buttons and the axes
 * from those readings. zones_ holds the layout and runtime_ the live state, matched by index. The
 * getters return what the last update() stored.
 */
#include "engine/input/TouchControls.h"

#include "engine/core/Spdlog.h"
#include "engine/input/InputState.h"
#include "engine/input/VirtualInput.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// These names are registered even when no zone uses them, so desktop or injected input can still
// drive them and asking for them gives no warning.
const char* const kStandardButtons[] = {"Fire1", "Fire2", "Change", "Jump"};
const char* const kStandardAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};

// Compares by magnitude but keeps the sign: 0.3 and -0.8 give -0.8. On a tie the first argument
// wins.
float larger(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

TouchZone makeZone(const char* name, TouchZoneKind kind, ZoneRect rect) {
    TouchZone z;
    z.name = name;
    z.kind = kind;
    z.rect = rect;
    return z;
}

}  // namespace

TouchControls::TouchControls() : TouchControls(defaultZones()) {}

// The size is read from the zones_ member because the parameter has been moved from. Members are
// initialized in declaration order, so zones_ has to be declared before runtime_.
TouchControls::TouchControls(std::vector<TouchZone> zones) : zones_(std::move(zones)), runtime_(zones_.size()) {
    registerNames();
}

std::vector<TouchZone> TouchControls::defaultZones() {
    std::vector<TouchZone> z;
    // Rectangles are fractions of the screen. This one spans 3% to 31% of the width and 55% to 95%
    // of the height.
    z.push_back(makeZone("Stick", TouchZoneKind::Stick, {0.03f, 0.55f, 0.28f, 0.40f}));
    z.back().releasedImage = "touch_stick_base";
    z.back().pressedImage = "touch_stick_base";

    // Image names derive from one stem: "punch" gives touch_punch and touch_punch_pressed.
    auto button = [&](const char* name, const char* pressed, ZoneRect rect, const char* image) {
        z.push_back(makeZone(name, TouchZoneKind::Button, rect));
        z.back().button = pressed;
        z.back().releasedImage = std::string("touch_") + image;
        z.back().pressedImage = std::string("touch_") + image + "_pressed";
    };
    button("Attack", "Fire1", {0.82f, 0.64f, 0.15f, 0.26f}, "punch");  // kAttackZone
    button("Draw", "Fire2", {0.68f, 0.76f, 0.11f, 0.19f}, "draw");
    button("Change", "Change", {0.86f, 0.40f, 0.11f, 0.19f}, "change");
    button("Jump", "Jump", {0.71f, 0.52f, 0.11f, 0.19f}, "jump");

    // The look area fills the right 65% of the screen and lies beneath the buttons; the search
    // order in assignFinger() lets the buttons win.
    z.push_back(makeZone("Look", TouchZoneKind::Swipe, {0.35f, 0.0f, 0.65f, 1.0f}));
    z.back().axisX = "Mouse X";
    z.back().axisY = "Mouse Y";
    return z;
}

void TouchControls::registerNames() {
    // operator[] creates the entry. update() computes only names present in these maps, so each
    // name a zone uses must be entered here.
    for (const char* b : kStandardButtons) buttons_[b];
    for (const char* a : kStandardAxes) axes_[a] = 0;
    for (const TouchZone& z : zones_) {
        if (z.kind == TouchZoneKind::Button) buttons_[z.button];
        else {
            axes_[z.axisX] = 0;
            axes_[z.axisY] = 0;
        }
    }
}

void TouchControls::assignFinger(std::int64_t id, Vec2 n) {
    // Buttons sit on top of the look area, and the stick beside them; a finger goes to the first
    // free visible zone under it in that order.
    for (TouchZoneKind kind : {TouchZoneKind::Button, TouchZoneKind::Stick, TouchZoneKind::Swipe}) {
        for (std::size_t i = 0; i < zones_.size(); ++i) {
            const TouchZone& z = zones_[i];
            // A finger of -1 marks a free zone, and a zone holds one finger at a time. A second
            // finger on a held Attack button thus goes to the look area, if that is free.
            // Reporting is not checked, so a visible but silent zone still takes its finger.
            if (z.kind != kind || !z.visible || runtime_[i].finger != -1 || !z.rect.contains(n)) continue;
            runtime_[i].finger = id;
            return;
        }
    }
}

void TouchControls::update(const InputState& input, const VirtualInput& desktop, Vec2 screenSize) {
    // An unusable size from the caller is replaced by InputState's, since positions are divided by
    // it below.
    const Vec2 screen = (screenSize.x > 0 && screenSize.y > 0) ? screenSize : input.screenSize();
    const auto& touches = input.touches();
    auto findTouch = [&](std::int64_t id) -> const Touch* {
        for (const Touch& t : touches)
            if (t.id == id) return &t;
        return nullptr;
    };

    // Only a finger that has just landed is assigned, so sliding onto a button from elsewhere does
    // not press it. This comes before the zone loop so that a touch counts in the frame it begins.
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began) assignFinger(t.id, t.position / screen);

    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const TouchZone& z = zones_[i];
        ZoneRuntime& rt = runtime_[i];
        // Hiding a zone drops its finger. Showing it again does not bring the finger back; a new
        // touch is needed.
        if (!z.visible) rt.finger = -1;
        const Touch* t = rt.finger != -1 ? findTouch(rt.finger) : nullptr;
        if (!t) rt.finger = -1;
        // Readings start from zero each frame, so a zone without a finger, or one that does not
        // report, contributes nothing.
        rt.stick = rt.swipe = {0, 0};
        rt.fingerInside = false;
        if (t && z.reporting) {
            const bool down = t->phase != TouchPhase::Ended;
            switch (z.kind) {
                case TouchZoneKind::Stick: {
                    if (!down) break;
                    // For the default stick on a 1280 by 720 screen the center is (217.6, 540).
                    // Without a radius of its own it uses half the shorter side, 0.5 * min(358.4,
                    // 288) = 144 pixels, so a finger 72 pixels to the right reads 0.5.
                    Vec2 center{(z.rect.x + z.rect.w * 0.5f) * screen.x, (z.rect.y + z.rect.h * 0.5f) * screen.y};
                    float radius = z.radius > 0 ? z.radius * screen.y
                                                : 0.5f * std::min(z.rect.w * screen.x, z.rect.h * screen.y);
                    Vec2 offset = t->position - center;
                    Vec2 v{offset.x / radius, -offset.y / radius};  // up is positive
                    float len = glm::length(v);
                    // Beyond the radius only the direction counts: (1.2, 1.6) has length 2 and
                    // becomes (0.6, 0.8).
                    rt.stick = len > 1 ? v / len : v;
                    break;
                }
                case TouchZoneKind::Swipe:
                    // The movement is in pixels times the sensitivity and is not limited to 1. It
                    // also counts in the frame the finger lifts, so the end of a swipe is not
                    // lost.
                    rt.swipe = Vec2{t->delta.x, -t->delta.y} * z.sensitivity;
                    break;
                case TouchZoneKind::Button:
                    // The finger stays assigned when it slides off the button, so the button lets
                    // go outside and is pressed again when the finger returns.
                    rt.fingerInside = down && z.rect.contains(t->position / screen);
                    break;
            }
        }
        // The zone is freed only after its last reading, and can take a new finger from the next
        // update().
        if (t && t->phase == TouchPhase::Ended) rt.finger = -1;
    }

    for (auto& [name, b] : buttons_) {
        // The injected latch is published even when the gate is closed, so that it advances every
        // frame and not only while the button is enabled.
        const ButtonFrame injected = b.injected.publish();
        const bool prev = b.frame.level;
        ButtonCombiner c;
        if (gateOpen(true, name)) {
            c.add(injected);
            if (desktop.hasButton(name)) c.add(desktop.buttonState(name, false));
            bool touched = false;
            for (std::size_t i = 0; i < zones_.size(); ++i)
                if (zones_[i].kind == TouchZoneKind::Button && zones_[i].button == name && runtime_[i].fingerInside)
                    touched = true;
            // Touch supplies only a level, so the previous frame's level is passed along with it.
            // Several zones may share a button, and one pressed zone is enough.
            c.addLevel(touched, prev);
        }
        b.frame = c.result(prev);
        b.steps.add(b.frame);
    }

    for (auto& [name, value] : axes_) {
        if (!gateOpen(false, name)) {
            value = 0;
            continue;
        }
        // An injected value replaces touch and desktop input outright, even when one of them is
        // larger, but it does not get past a closed gate.
        if (auto it = injectedAxes_.find(name); it != injectedAxes_.end()) {
            value = it->second;
            continue;
        }
        float touch = 0;
        for (std::size_t i = 0; i < zones_.size(); ++i) {
            const TouchZone& z = zones_[i];
            if (z.kind == TouchZoneKind::Button) continue;
            Vec2 v = z.kind == TouchZoneKind::Stick ? runtime_[i].stick : runtime_[i].swipe;
            if (z.axisX == name) touch = larger(touch, v.x);
            if (z.axisY == name) touch = larger(touch, v.y);
        }
        // Touch and desktop compete by magnitude: 0.3 from the stick and -1 from the desktop give
        // -1.
        value = larger(touch, desktop.hasAxis(name) ? desktop.getAxis(name) : 0.0f);
    }
}

// A name that no zone uses is always open. Otherwise at least one of its zones must be visible and
// reporting, so hiding the only Jump zone also silences Jump from the desktop and from injection.
bool TouchControls::gateOpen(bool isButton, std::string_view name) const {
    bool hasZone = false;
    for (const TouchZone& z : zones_) {
        const bool names = isButton ? (z.kind == TouchZoneKind::Button && z.button == name)
                                    : (z.kind != TouchZoneKind::Button && (z.axisX == name || z.axisY == name));
        if (!names) continue;
        hasZone = true;
        if (z.visible && z.reporting) return true;
    }
    return !hasZone;
}

float TouchControls::getAxis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) {
        warnUnknown("axis", name);
        return 0;
    }
    return it->second;
}

ButtonFrame TouchControls::buttonState(std::string_view name, EdgeView view) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) {
        warnUnknown("button", name);
        return {};
    }
    return view == EdgeView::Step ? it->second.steps.frame() : it->second.frame;
}

// These edges are kept apart from those in InputState, so clearing one does not clear the other.
void TouchControls::clearStepEdges() {
    for (auto& [name, b] : buttons_) b.steps.clear();
}

bool TouchControls::hasButton(std::string_view name) const { return buttons_.count(name) != 0; }
bool TouchControls::hasAxis(std::string_view name) const { return axes_.count(name) != 0; }

// The setters go through this check and log a bad index; zone(), zonePressed() and stickValue()
// return an empty result without logging.
bool TouchControls::validIndex(int index, const char* what) const {
    if (index >= 0 && index < zoneCount()) return true;
    spdlog::warn("touch controls: {}: no touch zone {} (there are {})", what, index, zoneCount());
    return false;
}

const TouchZone* TouchControls::zone(int index) const {
    return index >= 0 && index < zoneCount() ? &zones_[index] : nullptr;
}

// Buttons and axes notice the change at the next update().
bool TouchControls::setZoneVisible(int index, bool visible) {
    if (!validIndex(index, visible ? "show" : "hide")) return false;
    zones_[index].visible = visible;
    return true;
}

bool TouchControls::setZoneReporting(int index, bool reporting) {
    if (!validIndex(index, "reporting")) return false;
    zones_[index].reporting = reporting;
    return true;
}

bool TouchControls::setZoneImages(int index, std::string pressedImage, std::string releasedImage) {
    if (!validIndex(index, "images")) return false;
    zones_[index].pressedImage = std::move(pressedImage);
    zones_[index].releasedImage = std::move(releasedImage);
    return true;
}

// A button counts as pressed only while its finger is inside the rectangle, a stick or swipe zone
// for as long as it holds a finger.
bool TouchControls::zonePressed(int index) const {
    if (index < 0 || index >= zoneCount()) return false;
    const ZoneRuntime& rt = runtime_[index];
    return zones_[index].kind == TouchZoneKind::Button ? rt.fingerInside : rt.finger != -1;
}

Vec2 TouchControls::stickValue(int index) const {
    if (index < 0 || index >= zoneCount()) return {0, 0};
    return runtime_[index].stick;
}

bool TouchControls::setAxis(std::string_view name, float value) {
    if (!hasAxis(name)) return false;
    // Zero removes the override and gives the axis back to touch and desktop, so an axis cannot be
    // pinned to zero this way. Other values stay in force until changed or cleared, and are not
    // clamped.
    if (value == 0) {
        if (auto it = injectedAxes_.find(name); it != injectedAxes_.end()) injectedAxes_.erase(it);
    } else {
        injectedAxes_[std::string(name)] = value;
    }
    return true;
}

// The press goes into the latch and reaches readers through the next update().
bool TouchControls::pressButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    it->second.injected.press();
    return true;
}

bool TouchControls::releaseButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    it->second.injected.release();
    return true;
}

void TouchControls::clearInjected() {
    injectedAxes_.clear();
    for (auto& [name, b] : buttons_) b.injected.release();
}

void TouchControls::warnUnknown(std::string_view kind, std::string_view name) const {
    // The kind is part of the key, so the same name asked for as an axis and as a button is
    // reported once for each. insert() tells whether the key was new.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (warned_.insert(key).second) spdlog::warn("touch controls: unknown {} '{}'", kind, name);
}

}  // namespace engine
