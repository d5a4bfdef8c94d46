#pragma once
// A directional light shining along its object's forward. The scene is lit by the first active
// one found; a room goes dark when it is switched off and the ambient colour is black.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Light : public Component {
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1.0f;

    static void describe(Describe<Light>& d) {
        d.field("color", &Light::color).field("intensity", &Light::intensity);
    }
};

}  // namespace engine
