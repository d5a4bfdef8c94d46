#pragma once
// The touch-controls component (the object "Joystick" carries it): named axes and buttons with
// per-frame edges from the on-screen zones, and on a desktop from the keyboard, mouse and pads
// through the bindings of the same names (Space is its "Jump", the left mouse button its "Fire1").
// The InputModule updates every live pad once per frame, after the input roll-over and before any
// behaviour runs, with the screen size of env().
//
// Scene data: "zones" lists the zones as the default layout's table does (docs/controls.md); an
// empty list, the default, is the default layout. The zones are read when the pad first becomes
// live; later changes go through the operations and methods.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/input/TouchControls.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

IRONYARD_ENUM(TouchPadZoneKind, Stick, Button, Swipe)

// One zone as scene data writes it; rect is x, y, width, height in screen fractions, y from the top.
struct TouchPadZone {
    std::string name;
    TouchPadZoneKind kind = TouchPadZoneKind::Button;
    Vec4 rect{0, 0, 0, 0};
    std::string button;
    std::string axisX = "Horizontal";
    std::string axisY = "Vertical";
    float radius = 0;
    float sensitivity = 0.1f;
    std::string pressedImage;
    std::string releasedImage;
    bool visible = true;
    bool reporting = true;

    static void describe(Describe<TouchPadZone>& d);
    TouchZone toZone() const;
};

class TouchPad : public Component {
public:
    std::vector<TouchPadZone> zones;  // empty: TouchControls::defaultZones()
    // Whether the UI draws the zones while no finger has been seen since the keyboard, mouse or a
    // pad was last used (a desktop). Off: they appear at the first touch and go at the next key,
    // click or pad press; the game's pads are off.
    bool showOnDesktop = true;

    static void describe(Describe<TouchPad>& d);

    // Operations for scene data and the console.
    void ShowZone(int index) { showZone(index); }
    void HideZone(int index) { hideZone(index); }
    void SetAttackReporting(bool on) { setZoneReporting(TouchControls::kAttackZone, on); }

    float getAxis(std::string_view name) const { return controls().getAxis(name); }
    // Inside a physics step these read every edge since the previous step (ButtonState.h).
    bool getButton(std::string_view name) const { return controls().getButton(name, edgeView()); }
    bool getButtonDown(std::string_view name) const { return controls().getButtonDown(name, edgeView()); }
    bool getButtonUp(std::string_view name) const { return controls().getButtonUp(name, edgeView()); }
    bool hasButton(std::string_view name) const { return controls().hasButton(name); }
    bool hasAxis(std::string_view name) const { return controls().hasAxis(name); }

    // Out-of-range indices change nothing, return false and are logged.
    bool showZone(int index) { return controls().showZone(index); }
    bool hideZone(int index) { return controls().hideZone(index); }
    bool setZoneReporting(int index, bool reporting) { return controls().setZoneReporting(index, reporting); }
    bool setZoneImages(int index, std::string pressed, std::string released) {
        return controls().setZoneImages(index, std::move(pressed), std::move(released));
    }
    const TouchZone* zone(int index) const { return controls().zone(index); }
    int zoneCount() const { return controls().zoneCount(); }

    // The wrapped controls (built from `zones` on first use).
    TouchControls& controls();
    const TouchControls& controls() const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    EdgeView edgeView() const;
    void leave();
    mutable std::unique_ptr<TouchControls> controls_;
    bool joined_ = false;
};

}  // namespace engine
