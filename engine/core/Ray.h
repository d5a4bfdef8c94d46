#pragma once
#include "engine/core/Math.h"

namespace engine {

// A half-line: the one ray type shared by cameras, physics queries and the renderer.
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 at(float d) const { return origin + direction * d; }
    Vec3 pointAt(float d) const { return at(d); }
};

}  // namespace engine
