#pragma once
// Building Bullet shapes from collider descriptions, and the exact bounds and volume of those shapes.
#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <optional>
#include <string>

class btCollisionShape;
class btTriangleMesh;
class btTransform;

namespace engine::physics_detail {

std::optional<std::string> checkShape(const ColliderDesc& desc);

struct BuiltShape {
    std::unique_ptr<btTriangleMesh> mesh;  // owns the triangles a mesh shape points at
    std::unique_ptr<btCollisionShape> shape;
};
// The shape is centred on its own origin; place it with shapeOffset().
BuiltShape buildShape(const ColliderDesc& desc);

// Where the shape's origin sits in the owner's frame: the centre for primitives, the owner's origin for meshes.
Vec3 shapeOffset(const ColliderDesc& desc);

// Exact world bounds of the shape placed at `shapeWorld` (the owner's pose times shapeOffset).
Bounds shapeBounds(const ColliderDesc& desc, const btTransform& shapeWorld);

// Volume, used to share a body's mass among its colliders when finding its centre of mass.
float shapeVolume(const ColliderDesc& desc);

}  // namespace engine::physics_detail
