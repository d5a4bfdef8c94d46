#pragma once
// A pulsing glow: while startGlow, the object's material swings between two looks and back, each
// way taking `duration` seconds of game time. On a Figure (a body, dressed by its look) the figure
// stands as dressed at Material1's end and is tinted toward Material2's colour, by that colour's
// alpha, at the other; its emission swings between the two materials' emissions.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/present/Figure.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/SurfaceMaterial.h"

namespace game {

class MaterialFading : public engine::Behaviour {
public:
    engine::SurfaceMaterial Material1;
    engine::SurfaceMaterial Material2;
    float duration = 2;
    bool startGlow = false;
    bool isSkinned = false;

    void create() override;
    void frame() override;

    // Where the pulse stands at game time t: 0 at Material1, 1 at Material2.
    static float pulseAt(double t, float duration);
    static engine::SurfaceMaterial blend(const engine::SurfaceMaterial& a, const engine::SurfaceMaterial& b, float t);
    // Puts the pulse at t (0..1) on a figure.
    static void glowFigure(engine::Figure& figure, const engine::SurfaceMaterial& a, const engine::SurfaceMaterial& b, float t);

    static void describe(engine::Describe<MaterialFading>& d) {
        d.field("Material1", &MaterialFading::Material1)
            .field("Material2", &MaterialFading::Material2)
            .field("duration", &MaterialFading::duration)
            .field("startGlow", &MaterialFading::startGlow)
            .field("isSkinned", &MaterialFading::isSkinned);
    }

private:
    engine::MeshRenderer* renderer();

    engine::Ref<engine::MeshRenderer> rend;
    engine::Ref<engine::MeshRenderer> skinRend;
    engine::Ref<engine::Figure> figure;
};

}  // namespace game
