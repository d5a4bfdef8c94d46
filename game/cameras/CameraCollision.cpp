#include "game/cameras/CameraCollision.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/cameras/SmoothFollow.h"

namespace game {

using engine::Vec3;

SmoothFollow* CameraCollision::follow() const { return object().getComponent<SmoothFollow>(); }

void CameraCollision::create() {
    GetCurrentCameraSettings();
    lookup_ = start(WaitForPlayerActivation());
}

engine::Routine CameraCollision::WaitForPlayerActivation() {
    co_await engine::wait(0.2f);
    player = world().findWithTag("Player");
    lookedUp_ = true;
}

void CameraCollision::frame() {
    engine::Object* p = player.get();
    if (!p) {
        // A level whose opening scene switches the camera off cancels the lookup with it; without a
        // new one the camera would pass through walls for the rest of the level. A lookup that ran and
        // found nobody stays as it is.
        if (!lookedUp_ && !running(lookup_)) lookup_ = start(WaitForPlayerActivation());
        return;
    }

    // Offset along world +z whatever the hero's heading; the ray itself looks out of the hero's back.
    const Vec3 origin = p->position() + Vec3(0, 2, 1);
    const Vec3 direction = -p->forward();
    hitInfo = engine::physics(world()).raycast(origin, direction, kRayLength);

    if (!hitInfo) {
        lastLogged_ = nullptr;
        hittingWall = false;
        SetCamera(currentHeight, currentDistance, currentAngle);
        return;
    }
    if (hitInfo->object != lastLogged_) {
        lastLogged_ = hitInfo->object;
        engine::log::trace("camera ray hit {}", hitInfo->object ? hitInfo->object->name() : std::string("?"));
    }
    if (hitInfo->object && hitInfo->object->compareTag("wall")) {
        hittingWall = true;
        SetCamera(changedHeight, changedDistance, changedAngle);
    }
    // Anything else (a crate, the hero's own collider): the camera keeps what it has.
}

void CameraCollision::GetCurrentCameraSettings() {
    if (SmoothFollow* f = follow()) {
        currentHeight = f->height;
        currentDistance = f->distance;
        currentAngle = f->viewAngle;
    }
}

void CameraCollision::SetCamera(float height, float dist, float angle) {
    SmoothFollow* f = follow();
    engine::Object* t = f ? f->target.get() : nullptr;
    if (t && t->name() == "Origin" && !hittingWall) {
        height = 0.5f;
        dist = 1;
        angle = 3;
    }
    SetCameraValues(height, dist, angle);
}

void CameraCollision::SetCameraValues(float height, float dist, float angle) {
    SmoothFollow* f = follow();
    if (!f) return;
    f->distance = dist;
    f->height = height;
    f->viewAngle = angle;
}

void CameraCollision::describe(engine::Describe<CameraCollision>& d) {
    d.field("changedHeight", &CameraCollision::changedHeight)
        .field("changedDistance", &CameraCollision::changedDistance)
        .field("changedAngle", &CameraCollision::changedAngle)
        .field("currentHeight", &CameraCollision::currentHeight)
        .field("currentDistance", &CameraCollision::currentDistance)
        .field("currentAngle", &CameraCollision::currentAngle);
}

}  // namespace game
