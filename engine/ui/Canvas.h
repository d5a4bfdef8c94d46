#pragma once
// The root of a screen-space UI tree. Everything below it is laid out in reference pixels that scale
// with the screen, and drawn over the 3D view; canvases draw in ascending sortOrder.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

IRONYARD_ENUM(CanvasScaleMode, ConstantPixelSize, ScaleWithScreenSize)

class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float referenceWidth = 1280;
    float referenceHeight = 720;
    // 0 follows the width, 1 the height; in between blends the two (in log space, so halving one side
    // and doubling the other keeps the scale).
    float match = 0;
    float scaleFactor = 1;  // ConstantPixelSize only
    int sortOrder = 0;

    // Screen pixels per reference pixel.
    float scaleFor(float screenWidth, float screenHeight) const;

    static void describe(Describe<Canvas>& d);
};

}  // namespace engine
