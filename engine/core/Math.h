#pragma once
// Math conventions shared by every engine module and the game.
//
// Axes: +x right, +y up, +z forward (a left-handed world, as the level data is authored).
// Angles in data and in gameplay code are degrees. Euler angles apply as roll about z, then pitch
// about x, then yaw about y (rotation = Ry * Rx * Rz), so (0, 90, 0) turns +z forward into +x.
// A rotation is a unit quaternion; forward(q) = q * (0,0,1).
#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

inline Quat angleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

inline Quat fromEuler(const Vec3& deg) {
    return angleAxis(deg.y, {0, 1, 0}) * angleAxis(deg.x, {1, 0, 0}) * angleAxis(deg.z, {0, 0, 1});
}

// Inverse of fromEuler; each angle in [0, 360).
Vec3 toEuler(const Quat& q);

inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }

// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = {0, 1, 0});

// Rotates `from` toward `to` by at most maxDegrees.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angleBetween(const Quat& a, const Quat& b);           // degrees, 0..180
float angleBetween(const Vec3& a, const Vec3& b);           // degrees, 0..180
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);  // degrees, -180..180

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
// Critically damped spring toward target (velocity kept by the caller), as cameras and damped parameters use.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed = 1e30f);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt, float maxSpeed = 1e30f);
float deltaAngle(float current, float target);  // shortest signed difference in degrees
float lerpAngle(float a, float b, float t);
float repeat(float t, float length);

}  // namespace engine
