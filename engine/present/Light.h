#pragma once
// A light on its object. Directional (the sun) shines along the object's forward and casts the
// shadows; the scene is lit by the first active one found. Point and spot lights are lamps at the
// object's position, fading out to nothing at `range`; a spot shines along the forward in a cone
// of `spotAngle` degrees. A room goes dark when its directional light is off and the ambient
// colour is black, except where the lamps that stay on reach.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

IRONYARD_ENUM(LightType, Directional, Point, Spot)

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    bool shadows = true;  // the sun and spot lamps (the few spots nearest the camera); point lamps cast none

    // Written `lightType` in data: a component's `type` key already names the component itself,
    // so a light's kind could not be set from a scene under that name.
    static void describe(Describe<Light>& d) {
        d.field("lightType", &Light::type)
            .field("color", &Light::color)
            .field("intensity", &Light::intensity)
            .field("range", &Light::range)
            .field("spotAngle", &Light::spotAngle)
            .field("shadows", &Light::shadows);
    }
};

}  // namespace engine
