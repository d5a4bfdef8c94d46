/*
 * Reduces a canvas's settings and the screen size to one scale factor, and names the fields that
 * scene data can set.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFor(float screenWidth, float screenHeight) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // A bad reference size in data must not make every rect vanish or explode.
    if (referenceWidth <= 0 || referenceHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
    float m = std::clamp(match, 0.0f, 1.0f);
    // Log2 makes doubling and halving equal and opposite steps. With a 1280x720 reference, a
    // 2560x720 screen gives lw 1 and lh 0; a match of 0.5 then yields exp2(0.5), about 1.41.
    float lw = std::log2(screenWidth / referenceWidth);
    float lh = std::log2(screenHeight / referenceHeight);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::describe(Describe<Canvas>& d) {
    d.field("scaleMode", &Canvas::scaleMode)
        .field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("match", &Canvas::match)
        .field("scaleFactor", &Canvas::scaleFactor)
        .field("sortOrder", &Canvas::sortOrder);
}

}  // namespace engine
