#pragma once
// Small value types shared by the widgets and the immediate GUI.
#include "engine/core/Reflection.h"
#include "engine/render/FrameView.h"

namespace engine {

// Where a text sits in its rect; the same nine names the renderer uses, readable from data.
IRONYARD_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
              LowerCenter, LowerRight)

inline TextAlign toTextAlign(TextAnchor a) { return static_cast<TextAlign>(static_cast<int>(a)); }

// A rectangle in screen pixels, y from the top: what the immediate GUI takes and what the layout yields.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    ScreenRect() = default;
    ScreenRect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    // Edges count as inside on the top-left only, so two touching rects never both take a point.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;

    static void describe(Describe<ScreenRect>& d);
};

}  // namespace engine
