#include "engine/ui/TouchPadOverlay.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/input/TouchPad.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The largest square centred in the rect: the images are round and must stay round on any screen.
OverlayRect squareIn(float x, float y, float w, float h) {
    // A 200x100 rect at x 0 gives a side of 100 placed at x 50.
    const float side = std::min(w, h);
    OverlayRect r;
    r.x = x + (w - side) * 0.5f;
    r.y = y + (h - side) * 0.5f;
    r.w = r.h = side;
    return r;
}

OverlayRect centred(Vec2 c, float side) {
    OverlayRect r;
    r.x = c.x - side * 0.5f;
    r.y = c.y - side * 0.5f;
    r.w = r.h = side;
    return r;
}

Vec2 clampToCircle(Vec2 v) {
    const float len = glm::length(v);
    // Two axes at full give (1, 1), of length 1.41, which becomes about (0.71, 0.71). Shorter
    // vectors pass unchanged, so a zero vector is never divided.
    return len > 1 ? v / len : v;
}

}  // namespace

const std::string& TouchPadOverlay::resolve(const std::string& name, bool logMissing) {
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::string none;
    if (name.empty()) return none;
    auto it = files_.find(name);
    if (it == files_.end()) {
        std::string err;
        auto tex = loadAsset<UiTexture>(name, err);
        // A failed load is cached as an empty file name. That limits the warning to one per name,
        // but also means a texture added later is not noticed by this object.
        it = files_.emplace(name, tex ? tex->file : std::string()).first;
        if (!tex && logMissing) log::warn("touch controls: image {}: {}", name, err);
    }
    // References to unordered_map elements survive rehashing, so later lookups do not invalidate
    // this one.
    return it->second;
}

int TouchPadOverlay::textureOf(const std::string& name, const UiLayout::TextureLookup& textures) {
    const std::string& file = fileOf(name);
    return file.empty() || !textures ? 0 : textures(file);
}

void TouchPadOverlay::append(World& world, std::vector<OverlayItem>& out, const UiLayout::TextureLookup& textures) {
    for (TouchPad* pad : world.findComponents<TouchPad>())
        if (pad->isActiveAndEnabled()) append(world.env(), *pad, out, textures);
}

void TouchPadOverlay::append(const Environment& env, const TouchPad& pad, std::vector<OverlayItem>& out,
                             const UiLayout::TextureLookup& textures) {
    if (!env.touchScreen && !pad.showOnDesktop) return;
    const float sw = static_cast<float>(env.screenWidth), sh = static_cast<float>(env.screenHeight);
    if (sw <= 0 || sh <= 0) return;
    const TouchControls& tc = pad.controls();

    // A panel with the zone's name stands in for an image that is not there.
    auto stand_in = [&](const OverlayRect& at, const std::string& label, bool pressed, float alpha) {
        OverlayRect r = at;
        r.color = pressed ? Color{0.95f, 0.6f, 0.2f, alpha * 0.6f} : Color{0.08f, 0.09f, 0.11f, alpha * 0.6f};
        out.push_back(r);
        if (label.empty()) return;
        OverlayText t;
        t.text = label;
        t.x = at.x, t.y = at.y, t.w = at.w, t.h = at.h;
        // A panel 100 pixels high gets 20 pixel text; anything under 50 pixels high gets the
        // minimum of 10.
        t.fontPx = std::max(10.0f, at.h * 0.2f);
        t.color = Color{1, 1, 1, std::min(1.0f, alpha + 0.2f)};
        t.align = TextAlign::MiddleCenter;
        t.wordWrap = false;
        out.push_back(std::move(t));
    };
    auto image = [&](OverlayRect r, const std::string& name, const std::string& label, bool pressed, float alpha) {
        r.texture = textureOf(name, textures);
        if (r.texture == 0) return stand_in(r, label, pressed, alpha);
        r.color = Color{1, 1, 1, alpha};
        out.push_back(r);
    };

    for (int i = 0; i < tc.zoneCount(); ++i) {
        const TouchZone& z = *tc.zone(i);
        if (!z.visible) continue;
        // Zone rects are fractions of the screen: an x of 0.5 on a 1280 pixel wide screen is 640.
        const float x = z.rect.x * sw, y = z.rect.y * sh, w = z.rect.w * sw, h = z.rect.h * sh;
        switch (z.kind) {
            case TouchZoneKind::Stick: {
                const bool held = tc.zonePressed(i);
                // A finger moves the knob where it is; otherwise the axes do (keys, pad, console).
                Vec2 v = held ? tc.stickValue(i) : clampToCircle({tc.getAxis(z.axisX), tc.getAxis(z.axisY)});
                // A zone that is not reporting shows its knob at rest, even if its axes are moved
                // by other input.
                if (!z.reporting) v = {0, 0};
                // The radius is a fraction of the screen height: 0.1 on 720 pixels gives a travel
                // of 72, a base 144 wide and a knob about 65 wide. At full tilt the knob's centre
                // reaches the edge of the base.
                const float travel = z.radius > 0 ? z.radius * sh : 0.5f * std::min(w, h);
                const Vec2 centre{x + w * 0.5f, y + h * 0.5f};
                const float alpha = !z.reporting ? kMutedAlpha : held ? kPressedAlpha : kReleasedAlpha;
                image(centred(centre, travel * 2), held ? z.pressedImage : z.releasedImage, {}, false, alpha);
                // Stick y and pixel y run in opposite directions, hence the minus sign. The knob
                // is appended after the base so that it lies on top.
                image(centred(centre + Vec2{v.x, -v.y} * travel, travel * 0.9f), kKnobTexture, {}, held, alpha);
                break;
            }
            case TouchZoneKind::Button: {
                // Besides a finger in the zone, the named button being down from another source
                // also shows as pressed.
                const bool pressed = z.reporting && (tc.zonePressed(i) || (!z.button.empty() && tc.getButton(z.button)));
                std::string name = z.releasedImage;
                // Without a pressed image the released one stays, and only the higher opacity
                // shows the press.
                if (pressed && !z.pressedImage.empty()) {
                    name = z.pressedImage;
                    // The hero hands one picture for both states; a drawn pressed variant still shows the press.
                    if (z.pressedImage == z.releasedImage && !resolve(name + "_pressed", false).empty())
                        name += "_pressed";
                }
                const float alpha = !z.reporting ? kMutedAlpha : pressed ? kPressedAlpha : kReleasedAlpha;
                image(squareIn(x, y, w, h), name, z.name, pressed, alpha);
                break;
            }
            case TouchZoneKind::Swipe: {
                // Applies even to pads with showOnDesktop set, so the outline waits for a touch
                // screen while the other zones already draw.
                if (!env.touchScreen) break;
                // About 2 pixels on a 720 pixel high screen, and never thinner than one.
                const float t = std::max(1.0f, sh * 0.003f);
                const Color c{1, 1, 1, kLookOutlineAlpha};
                for (OverlayRect r : {OverlayRect{x, y, w, t}, OverlayRect{x, y + h - t, w, t},
                                      OverlayRect{x, y, t, h}, OverlayRect{x + w - t, y, t, h}}) {
                    r.color = c;
                    out.push_back(r);
                }
                break;
            }
        }
    }
}

}  // namespace engine
