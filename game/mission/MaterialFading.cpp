/*
 * Turns game time into a triangle wave between 0 and 1 and uses it to mix two materials each frame
 * while startGlow is set. create() caches the possible targets; frame() prefers a mesh renderer
 * and falls back to a Figure.
 */
#include "game/mission/MaterialFading.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"

#include <cmath>

namespace game {

float MaterialFading::pulseAt(double t, float d) {
    if (d <= 0) return 1;
    // One full cycle lasts 2 * d. With d = 2, t = 3 gives phase 3, up = 1 and a result of 0.5; t =
    // 5 wraps to phase 1 and gives 0.5 on the way up.
    double phase = std::fmod(t, 2.0 * d);
    double up = phase <= d ? phase : 2.0 * d - phase;
    return static_cast<float>(up / d);
}

namespace {

engine::Color mix(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

engine::SurfaceMaterial MaterialFading::blend(const engine::SurfaceMaterial& a, const engine::SurfaceMaterial& b, float t) {
    // Starting from a copy of a keeps its other properties; only color and emission are mixed.
    engine::SurfaceMaterial m = a;
    m.color = mix(a.color, b.color, t);
    m.emission = mix(a.emission, b.emission, t);
    return m;
}

void MaterialFading::glowFigure(engine::Figure& f, const engine::SurfaceMaterial& a, const engine::SurfaceMaterial& b, float t) {
    const engine::SurfaceMaterial m = blend(a, b, t);
    // The tint keeps b's colour throughout and only its alpha grows with t, so at t = 0 the figure
    // shows its own look.
    f.tint = {b.color.r, b.color.g, b.color.b, b.color.a * t};
    f.emission = m.emission;
}

void MaterialFading::create() {
    // Every renderer owns its material already, so pulsing this one leaves its look-alikes alone.
    rend = object().getComponent<engine::MeshRenderer>();
    // A skinned body is drawn by its parts; the first of them carries the glow.
    if (isSkinned) skinRend = object().getComponentInChildren<engine::MeshRenderer>(true);
    figure = object().getComponent<engine::Figure>();
}

engine::MeshRenderer* MaterialFading::renderer() { return isSkinned ? skinRend.get() : rend.get(); }

void MaterialFading::frame() {
    if (!startGlow) return;
    const float t = pulseAt(time().time(), duration);
    if (engine::MeshRenderer* r = renderer()) {
        r->materialCopy() = blend(Material1, Material2, t);
        return;
    }
    if (engine::Figure* f = figure.get()) glowFigure(*f, Material1, Material2, t);
}

}  // namespace game
