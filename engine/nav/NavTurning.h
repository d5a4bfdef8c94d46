#pragma once
// Turning an agent's object toward where it wants to go. The crowd moves positions only; a
// character faces its desired velocity, turning at a limited angular speed, about y alone.
#include "engine/core/Math.h"

namespace engine {

// Yaw in degrees of a horizontal direction: 0 faces +z, 90 faces +x.
float yawOf(const Vec3& direction);

// Yaw (degrees, in [0, 360)) after turning from currentYaw toward the direction of desiredVelocity
// by at most angularSpeed (degrees per second) * dt (seconds), the short way round. A velocity
// with no horizontal part (an agent standing still) keeps the current yaw.
float turnYawTowards(float currentYaw, const Vec3& desiredVelocity, float angularSpeed, float dt);

// The same for a rotation: the result is upright (yaw only).
Quat turnTowards(const Quat& current, const Vec3& desiredVelocity, float angularSpeed, float dt);

}  // namespace engine
