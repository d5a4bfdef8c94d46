/*
 * Small value conversions that let the rest of the physics code pass vectors, rotations and poses
 * to Bullet and back.
 */
#pragma once
// Conversions between our GLM types and Bullet's. Internal to the physics module.
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet takes w last while the GLM constructor in toQuat takes it first; swapping the order would
// silently give a different rotation.
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
// Normalising also turns an all-zero quaternion into the identity, where Bullet would divide by
// its zero length.
inline btTransform toBt(const Pose& p) { return btTransform(toBt(glm::normalize(p.rotation)), toBt(p.position)); }
inline Pose toPose(const btTransform& t) { return {toVec3(t.getOrigin()), toQuat(t.getRotation())}; }
inline btTransform translation(const Vec3& v) { return btTransform(btQuaternion::getIdentity(), toBt(v)); }

}  // namespace engine::physics_detail
