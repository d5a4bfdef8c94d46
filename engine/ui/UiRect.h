#pragma once
// Anchored layout of one UI object inside its parent's rect (or the canvas). Normalised anchors and
// the pivot run from the top-left (0, 0) to the bottom-right (1, 1); pixel values are canvas
// reference pixels, scaled with the canvas, and +y moves down.
#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Screen pixels, as of the UI module's last layout pass.
    const ScreenRect& screenRect() const { return screen_; }

    static void describe(Describe<UiRect>& d);

private:
    friend class UiLayout;
    ScreenRect screen_;
};

// The rect of `r` inside `parent` (screen pixels) when canvas pixels are `scale` screen pixels.
ScreenRect resolveRect(const UiRect& r, const ScreenRect& parent, float scale);

}  // namespace engine
