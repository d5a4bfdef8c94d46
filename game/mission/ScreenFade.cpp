/*
 * Adds up frame time and turns it into the alpha of an image.
 */
#include "game/mission/ScreenFade.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace game {

float ScreenFade::opacityAt(float t, float d) {
    if (d <= 0) return 0;
    float x = std::clamp(t / d, 0.0f, 1.0f);
    // With d = 2, t = 0.5 gives x = 0.25 and opacity 0.5; t = 1.5 gives x = 0.75 and 0.5 again.
    return x < 0.5f ? x * 2 : (1 - x) * 2;
}

void ScreenFade::create() {
    elapsed_ = 0;
    frame();
}

void ScreenFade::frame() {
    elapsed_ += time().deltaTime();
    engine::Image* img = image.get();
    if (!img) return;
    img->color = color;
    img->color.a = color.a * opacityAt(elapsed_, duration);
}

}  // namespace game
