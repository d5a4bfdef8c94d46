#pragma once
// The look of one drawn object, as a designer writes it in a scene. Every renderer owns its own
// copy, so recolouring one door never recolours the others built from the same prefab.
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <string>

namespace engine {

struct SurfaceMaterial {
    Color color{1, 1, 1, 1};
    std::string texture;  // a name in data/textures ("bricks" or "bricks.png"); empty = none
    Color emission{0, 0, 0, 1};  // shows even with no light at all
    bool highlight = false;      // the self-illuminated look for picked-out objects
    bool unlit = false;

    static void describe(Describe<SurfaceMaterial>& d);
};

}  // namespace engine
