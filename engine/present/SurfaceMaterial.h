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
    // Metres one repeat of the texture covers, laid from the world onto each face along its two
    // flattest axes, so walls and floors placed side by side continue one another's bricks and
    // tiles. 0 stretches the texture once over every face of the shape.
    float textureScale = 0;

    static void describe(Describe<SurfaceMaterial>& d);
};

}  // namespace engine
