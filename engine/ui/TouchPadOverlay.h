#pragma once
// Draws the on-screen touch controls of every live TouchPad into the UI overlay: the stick as a
// base ring with a knob that follows the stick, buttons with their released image (the pressed one
// while held), the look area left clear (a faint outline once a finger has been seen). Everything
// is see-through, so the yard stays visible under the thumbs.
//
// Zone images are texture names in data/textures (NAME.png). A button whose pressed and released
// images are the same name shows NAME_pressed.png while held when that file exists. The knob is
// always kKnobTexture. A zone whose image cannot be found draws as a plain translucent panel with
// its name, so a missing file never hides a control.
#include "engine/core/World.h"
#include "engine/render/FrameView.h"
#include "engine/ui/UiLayout.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class TouchPad;

class TouchPadOverlay {
public:
    static constexpr const char* kKnobTexture = "touch_stick_knob";

    // Tints: released controls let most of the game through, held ones stand out, muted ones fade.
    static constexpr float kReleasedAlpha = 0.55f;
    static constexpr float kPressedAlpha = 0.9f;
    static constexpr float kMutedAlpha = 0.25f;
    static constexpr float kLookOutlineAlpha = 0.12f;

    // Appends the controls of every live pad (all pads in the world, active and enabled), in the
    // pixels of world.env()'s screen. Pads that set showOnDesktop false are left out until a touch
    // has been seen (env().touchScreen).
    void append(World& world, std::vector<OverlayItem>& out, const UiLayout::TextureLookup& textures);
    void append(const Environment& env, const TouchPad& pad, std::vector<OverlayItem>& out,
                const UiLayout::TextureLookup& textures);

    // The texture file a zone image name stands for, "" when there is none (logged once per name).
    const std::string& fileOf(const std::string& name) { return resolve(name, true); }

private:
    const std::string& resolve(const std::string& name, bool logMissing);
    int textureOf(const std::string& name, const UiLayout::TextureLookup& textures);

    std::unordered_map<std::string, std::string> files_;
};

}  // namespace engine
