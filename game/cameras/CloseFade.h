#pragma once
// Fades the hero out (dithered) when the follow camera has to come so close that the body would
// fill the screen: fully drawn from `fadeStart` metres off the body, gone at `fadeEnd`. The hero is
// the follow camera's target, or the "Player"-tagged object above it (the aim target is a child).
// Switched off, or when the target changes, the hero it faded is drawn whole again.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class CloseFade : public engine::Behaviour {
public:
    float fadeStart = 1.0f;
    float fadeEnd = 0.3f;

    static void describe(engine::Describe<CloseFade>& d) {
        d.field("fadeStart", &CloseFade::fadeStart).field("fadeEnd", &CloseFade::fadeEnd);
    }

    void lateFrame() override;
    void onDisable() override;

    // Metres from a point to a standing body of the hero's size on that object (0 inside it).
    static float distanceToBody(const engine::Object& hero, engine::Vec3 point);
    // Share of the hero drawn at that distance from the body.
    float coverageAt(float distance) const;

private:
    void setCoverage(engine::Object* hero, float coverage);
    engine::Ref<engine::Object> faded_;
};

}  // namespace game
