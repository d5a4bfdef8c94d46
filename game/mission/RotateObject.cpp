#include "game/mission/RotateObject.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace game {

void RotateObject::frame() {
    if (!canRotate) return;
    const engine::Quat target = engine::fromEuler(toRotationVals);
    object().setRotation(engine::slerp(object().rotation(), target, speed * time().deltaTime()));
    // Compared as rotations rather than as angle triples: (-90, 0, 0) and (270, 0, 0) are one
    // door position, and an Euler comparison would leave the door easing forever.
    if (engine::angleBetween(object().rotation(), target) < 0.01f) {
        object().setRotation(target);
        canRotate = false;
    }
}

}  // namespace game
