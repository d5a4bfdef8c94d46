#pragma once
// The screen fade the level manager plays over a cut: the screen goes to black and comes back.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Image.h"

namespace game {

class ScreenFade : public engine::Behaviour {
public:
    engine::Ref<engine::Image> image;  // full-screen image whose alpha is driven
    float duration = 2;                // seconds of scaled time, to black and back
    engine::Color color{0, 0, 0, 1};

    static void describe(engine::Describe<ScreenFade>& d) {
        d.field("image", &ScreenFade::image).field("duration", &ScreenFade::duration).field("color", &ScreenFade::color);
    }

    void create() override;
    void frame() override;
    // Opacity at `t` seconds into the fade: up to full at the middle, down to none at the end.
    static float opacityAt(float t, float duration);

private:
    float elapsed_ = 0;
};

}  // namespace game
