/*
 * Wraps a TouchControls object in a component. The zones from scene data are converted once into
 * that object, and later reads and zone changes go to it. Enabling builds it and joins the
 * InputModule; disabling or destroying releases injected input and leaves the module, with joined_
 * pairing the two. Button reads choose their edge view by whether a physics step is running.
 */
#include "engine/input/TouchPad.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"

namespace engine {

TouchZone TouchPadZone::toZone() const {
    TouchZone z;
    z.name = name;
    z.kind = kind == TouchPadZoneKind::Stick ? TouchZoneKind::Stick : kind == TouchPadZoneKind::Swipe ? TouchZoneKind::Swipe : TouchZoneKind::Button;
    // The vector's z and w carry the width and height, not a second corner.
    z.rect = ZoneRect{rect.x, rect.y, rect.z, rect.w};
    z.button = button;
    z.axisX = axisX;
    z.axisY = axisY;
    z.radius = radius;
    z.sensitivity = sensitivity;
    z.pressedImage = pressedImage;
    z.releasedImage = releasedImage;
    z.visible = visible;
    z.reporting = reporting;
    return z;
}

// Const readers may be the first to call this, so controls_ is mutable. Once it is built, edits to
// zones are no longer looked at.
const TouchControls& TouchPad::controls() const {
    if (!controls_) {
        if (zones.empty()) {
            controls_ = std::make_unique<TouchControls>();
        } else {
            std::vector<TouchZone> list;
            list.reserve(zones.size());
            for (const auto& z : zones) list.push_back(z.toZone());
            controls_ = std::make_unique<TouchControls>(std::move(list));
        }
    }
    return *controls_;
}

EdgeView TouchPad::edgeView() const { return world().time().inPhysicsStep() ? EdgeView::Step : EdgeView::Frame; }

// Dropping const is permitted because this overload runs on a non-const pad; it shares the lazy
// building with the const one.
TouchControls& TouchPad::controls() { return const_cast<TouchControls&>(static_cast<const TouchPad*>(this)->controls()); }

void TouchPad::onEnable() {
    controls();
    // Without an InputModule joined_ stays false, and leave() then has nothing to remove.
    if (auto* m = world().module<InputModule>()) {
        m->addPad(this);
        joined_ = true;
    }
}

void TouchPad::leave() {
    // Nothing injected may stay held while the pad is away (a console `button down` before a pause).
    if (controls_) controls_->clearInjected();
    // Clearing joined_ below makes a second call harmless, as when onDestroy() follows
    // onDisable(): the pad is removed once per join.
    if (joined_)
        if (auto* m = world().module<InputModule>()) m->removePad(this);
    joined_ = false;
}

void TouchPad::onDisable() { leave(); }
void TouchPad::onDestroy() { leave(); }

void TouchPadZone::describe(Describe<TouchPadZone>& d) {
    d.field("name", &TouchPadZone::name)
        .field("kind", &TouchPadZone::kind)
        .field("rect", &TouchPadZone::rect)
        .field("button", &TouchPadZone::button)
        .field("axisX", &TouchPadZone::axisX)
        .field("axisY", &TouchPadZone::axisY)
        .field("radius", &TouchPadZone::radius)
        .field("sensitivity", &TouchPadZone::sensitivity)
        .field("pressedImage", &TouchPadZone::pressedImage)
        .field("releasedImage", &TouchPadZone::releasedImage)
        .field("visible", &TouchPadZone::visible)
        .field("reporting", &TouchPadZone::reporting);
}

void TouchPad::describe(Describe<TouchPad>& d) {
    d.field("zones", &TouchPad::zones)
        .field("showOnDesktop", &TouchPad::showOnDesktop)
        .op("ShowZone", &TouchPad::ShowZone)
        .op("HideZone", &TouchPad::HideZone)
        .op("SetAttackReporting", &TouchPad::SetAttackReporting);
}

}  // namespace engine
