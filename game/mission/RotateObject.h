#pragma once
// A door that swings: while canRotate, the object eases toward its target rotation and stops there.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class RotateObject : public engine::Behaviour {
public:
    engine::Vec3 toRotationVals{0, 0, 0};  // world Euler degrees
    float speed = 60;
    float timeOfRotation = 1;
    int direction = 1;
    bool canRotate = false;

    void frame() override;

    static void describe(engine::Describe<RotateObject>& d) {
        d.field("toRotationVals", &RotateObject::toRotationVals)
            .field("speed", &RotateObject::speed)
            .field("timeOfRotation", &RotateObject::timeOfRotation)
            .field("direction", &RotateObject::direction)
            .field("canRotate", &RotateObject::canRotate);
    }
};

}  // namespace game
