#pragma once
// Draws one unit primitive at its object's transform. Switching the component off hides it.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/present/SurfaceMaterial.h"

namespace engine {

// Box 1x1x1, Sphere diameter 1, Capsule and Cylinder 2 high and 1 across, Plane 10x10 facing up,
// Quad 1x1 facing -z; `size` scales that unit shape before the object's transform.
IRONYARD_ENUM(PrimitiveShape, Box, Sphere, Capsule, Cylinder, Plane, Quad)

class MeshRenderer : public Component {
public:
    PrimitiveShape primitive = PrimitiveShape::Box;
    Vec3 size{1, 1, 1};
    Vec3 offset{0, 0, 0};  // in the object's local space, before its scale
    SurfaceMaterial material;

    // This renderer's own material; changing it changes only this object.
    SurfaceMaterial& materialCopy() { return material; }
    const SurfaceMaterial& materialCopy() const { return material; }

    // Local model matrix of the drawn shape (size and offset), without the object's transform.
    Mat4 shapeMatrix() const;
    Mat4 modelMatrix() const;  // object transform x shapeMatrix()

    static void describe(Describe<MeshRenderer>& d);
};

}  // namespace engine
