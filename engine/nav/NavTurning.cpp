#include "engine/nav/NavTurning.h"

#include <cmath>

namespace engine {

namespace {
// Below this horizontal speed (m/s) an agent is taken as standing, with no direction to face.
constexpr float kMinTurnSpeed = 1e-3f;

float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}
}  // namespace

float yawOf(const Vec3& direction) { return wrap360(std::atan2(direction.x, direction.z) * kRad2Deg); }

float turnYawTowards(float currentYaw, const Vec3& desiredVelocity, float angularSpeed, float dt) {
    if (std::hypot(desiredVelocity.x, desiredVelocity.z) < kMinTurnSpeed) return wrap360(currentYaw);
    float delta = wrap360(yawOf(desiredVelocity) - currentYaw);
    if (delta > 180.0f) delta -= 360.0f;
    const float maxStep = std::max(angularSpeed, 0.0f) * std::max(dt, 0.0f);
    return wrap360(currentYaw + std::clamp(delta, -maxStep, maxStep));
}

Quat turnTowards(const Quat& current, const Vec3& desiredVelocity, float angularSpeed, float dt) {
    const Vec3 f = forwardOf(current);
    // Looking straight up or down has no yaw of its own; treat it as facing +z.
    const float yaw = std::hypot(f.x, f.z) < 1e-6f ? 0.0f : yawOf(f);
    return angleAxis(turnYawTowards(yaw, desiredVelocity, angularSpeed, dt), {0, 1, 0});
}

}  // namespace engine
