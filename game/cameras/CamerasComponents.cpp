/*
 * Ties the camera behaviours to the names the type registry knows them by; a new one needs its own
 * line here.
 */
#include "game/cameras/CamerasComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/cameras/CameraCollision.h"
#include "game/cameras/CloseFade.h"
#include "game/cameras/SmoothFollow.h"

namespace game {
void registerCamerasComponents() {
    engine::TypeRegistry::add<SmoothFollow>("SmoothFollow");
    engine::TypeRegistry::add<CameraCollision>("CameraCollision");
    engine::TypeRegistry::add<CloseFade>("CloseFade");
}
}  // namespace game
