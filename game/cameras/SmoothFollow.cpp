#include "game/cameras/SmoothFollow.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace game {

using engine::Vec3;

engine::Object* SmoothFollow::levelPlayer() const {
    for (engine::Object* o : world().findAllWithTag("Player"))
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

void SmoothFollow::lateFrame() {
    // A gameplay scene leaves the target open: the level manager switches on the player model of the
    // stored choice and leaves the others off, so the camera follows whichever player is in play.
    if (!target) target = levelPlayer();
    engine::Object* t = target.get();
    if (!t) return;
    engine::Object& cam = object();
    const float dt = world().time().deltaTime();

    const Vec3 targetPos = t->position();
    const float wantedYaw = t->eulerAngles().y + angle;
    const float wantedHeight = targetPos.y + height;

    float currentYaw = cam.eulerAngles().y;
    float currentHeight = cam.position().y;

    currentYaw = engine::lerpAngle(currentYaw, wantedYaw, rotationDamping * dt);
    currentHeight = engine::lerp(currentHeight, wantedHeight, heightDamping * dt);

    // Back off along the damped heading only; pitch comes from viewAngle below.
    const engine::Quat yawOnly = engine::angleAxis(currentYaw, {0, 1, 0});
    Vec3 pos = targetPos - yawOnly * Vec3(0, 0, 1) * distance;
    pos.y = currentHeight;
    cam.setPosition(pos);

    cam.lookAt(targetPos, {0, 1, 0});
    const Vec3 e = cam.localEulerAngles();
    cam.setLocalEulerAngles({viewAngle, e.y, e.z});

    if (canShake) CameraShake(dt);
}

void SmoothFollow::CameraShake(float dt) {
    if (shakeNow) {
        Vec3 p = object().localPosition();
        p.y += shakeAmount;
        object().setLocalPosition(p);
    }
    shakeTime -= dt;
    if (shakeTime <= 0) {
        shakeNow = true;
        if (shakeTime <= -0.5f) {
            shakeNow = false;
            shakeTime = 0.5f;
        }
    }
}

void SmoothFollow::describe(engine::Describe<SmoothFollow>& d) {
    d.field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping)
        .field("angle", &SmoothFollow::angle)
        .field("viewAngle", &SmoothFollow::viewAngle)
        .field("shakeNow", &SmoothFollow::shakeNow)
        .field("canShake", &SmoothFollow::canShake);
}

}  // namespace game
