#pragma once
// The touch controls the hero and the HUD read (the component on the object "Joystick" wraps one):
// named axes and buttons with per-frame edges, fed by fingers on the on-screen zones and, on a
// desktop, by the keyboard, mouse and pads through the VirtualInput bindings of the same names.
//
// A button or axis that has zones only listens while one of its zones is visible and reporting,
// whatever the device: when the attack zone stops reporting, Fire1 is quiet from the screen, the
// mouse, the pad and the console alike, as a player on a phone would find it.
#include "engine/core/Math.h"
#include "engine/input/ButtonState.h"
#include "engine/input/TouchZone.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState;
class VirtualInput;

class TouchControls {
public:
    // The attack button is the second zone; the hero swaps its images and mutes it while drawing.
    static constexpr int kAttackZone = 1;

    TouchControls();  // the default layout (defaultZones())
    explicit TouchControls(std::vector<TouchZone> zones);

    // Stick, attack (Fire1), draw (Fire2), weapon change (Change), jump (Jump), look area.
    static std::vector<TouchZone> defaultZones();

    // Once per frame, after VirtualInput::update().
    void update(const InputState& input, const VirtualInput& desktop, Vec2 screenSize);

    // Axes "Horizontal", "Vertical", "Mouse X", "Mouse Y" and buttons "Fire1", "Fire2", "Change",
    // "Jump", plus whatever the zones name. Unknown names read 0 / false and are logged once.
    float getAxis(std::string_view name) const;
    bool getButton(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, view).held(); }
    bool getButtonDown(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, view).down; }
    bool getButtonUp(std::string_view name, EdgeView view = EdgeView::Frame) const { return buttonState(name, view).up; }
    ButtonFrame buttonState(std::string_view name, EdgeView view = EdgeView::Frame) const;
    // A physics step has read the edges (see InputState::clearStepEdges).
    void clearStepEdges();
    bool hasButton(std::string_view name) const;
    bool hasAxis(std::string_view name) const;

    // Zones by index. Out-of-range indices change nothing, return false and are logged.
    int zoneCount() const { return static_cast<int>(zones_.size()); }
    const TouchZone* zone(int index) const;
    bool showZone(int index) { return setZoneVisible(index, true); }
    bool hideZone(int index) { return setZoneVisible(index, false); }
    bool setZoneVisible(int index, bool visible);
    bool setZoneReporting(int index, bool reporting);  // stop / start reporting its button and axes
    bool setZoneImages(int index, std::string pressedImage, std::string releasedImage);
    bool zonePressed(int index) const;  // a finger holds it (for the pressed image)
    Vec2 stickValue(int index) const;   // knob position -1..1, y up (for drawing the knob)

    // Injection for headless runs and the console; counts from the next update(). A button pressed
    // before update N reads down only in frame N and held from N until released. An injected axis
    // holds its value until set back to 0 or cleared. Unknown names return false.
    bool setAxis(std::string_view name, float value);
    bool pressButton(std::string_view name);
    bool releaseButton(std::string_view name);
    void clearInjected();

private:
    struct ZoneRuntime {
        std::int64_t finger = -1;  // finger captured by the zone, -1 for none
        bool fingerInside = false;
        Vec2 stick{0, 0};
        Vec2 swipe{0, 0};
    };
    struct ButtonRuntime {
        ButtonFrame frame;
        StepEdges steps;
        ButtonLatch injected;
    };

    bool validIndex(int index, const char* what) const;
    bool gateOpen(bool isButton, std::string_view name) const;
    void registerNames();
    void warnUnknown(std::string_view kind, std::string_view name) const;
    void assignFinger(std::int64_t id, Vec2 normalized);

    std::vector<TouchZone> zones_;
    std::vector<ZoneRuntime> runtime_;
    std::map<std::string, ButtonRuntime, std::less<>> buttons_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, float, std::less<>> injectedAxes_;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
