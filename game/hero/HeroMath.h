#pragma once
// Small rotation helpers the hero needs beyond the shared math header.
#include "engine/core/Math.h"

namespace game::hero_math {

// Normalized linear interpolation of two orientations, the short way round; t is clamped to 0..1.
inline engine::Quat nlerp(const engine::Quat& from, const engine::Quat& to, float t) {
    t = engine::clamp01(t);
    engine::Quat b = to;
    if (glm::dot(from, b) < 0) b = -b;
    engine::Quat q(from.w + (b.w - from.w) * t, from.x + (b.x - from.x) * t, from.y + (b.y - from.y) * t,
                   from.z + (b.z - from.z) * t);
    return glm::normalize(q);
}

}  // namespace game::hero_math
