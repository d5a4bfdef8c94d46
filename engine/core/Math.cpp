/*
 * Does the longer rotation, angle and smoothing arithmetic behind the header's declarations.
 * Angles enter and leave in degrees, and radians appear only around the trigonometric calls.
 * Inputs without a direction, such as zero vectors, get a fixed answer instead of a division by
 * zero. Nothing is kept between calls, so the spring's velocity must be handed back by the caller
 * on each step.
 */
#include "engine/core/Math.h"

namespace engine {

namespace {
float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle such as -0.00001 has just become about 360, so it snaps to 0 to keep
    // the result below 360.
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}
}  // namespace

Vec3 toEuler(const Quat& qIn) {
    // Undo q = Ry * Rx * Rz.  The rotation matrix column for z (forward) gives yaw and pitch,
    // the x and y columns give roll.
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]
    float sinPitch = -m[2][1];
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        // Near a pitch of 90 or 270 only yaw and roll combined are defined, so yaw above holds
        // both: yaw 50 with roll 20 at pitch 90 comes back as yaw 30, roll 0.
        roll = 0;
    }
    return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    float len = glm::length(forwardIn);
    if (len < 1e-6f) return identityQuat();
    Vec3 f = forwardIn / len;
    Vec3 up = upIn;
    // An up that is zero or parallel to forward leaves no right vector to normalize, so a world
    // axis replaces it.
    if (glm::length(glm::cross(up, f)) < 1e-6f) {
        up = std::abs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
        if (glm::length(glm::cross(up, f)) < 1e-6f) up = Vec3(1, 0, 0);
    }
    // Left-handed basis: right = up x forward.
    Vec3 r = glm::normalize(glm::cross(up, f));
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = std::min(d, 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle < 1e-5f) return to;
    return slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float angleBetween(const Vec3& a, const Vec3& b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float unsignedAngle = angleBetween(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -unsignedAngle : unsignedAngle;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) without calling it: smoothTime 0.5 and dt 0.1 give x = 0.4 and e about
    // 0.67.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // The step has reached or passed the real target, kept in original because the speed clamp
    // moved target; landing on it exactly prevents overshoot.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0;
    }
    return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
    return {smoothDamp(current.x, target.x, velocity.x, smoothTime, dt, maxSpeed),
            smoothDamp(current.y, target.y, velocity.y, smoothTime, dt, maxSpeed),
            smoothDamp(current.z, target.z, velocity.z, smoothTime, dt, maxSpeed)};
}

float repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20. Exactly 180 stays positive.
float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

}  // namespace engine
