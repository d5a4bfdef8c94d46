/*
 * Describes a ball to the physics code: the centre scales per axis, while the radius, being one
 * number, takes a single factor drawn from all three axes.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    static void describe(Describe<SphereCollider>& d) {
        describeCommon(d);
        d.field("radius", &SphereCollider::radius);
    }
    void fillShape(ColliderDesc& d, const Vec3& scale) const override {
        d.type = ShapeType::Sphere;
        d.center = center * scale;
        d.radius = radius * maxAbs(maxAbs(scale.x, scale.y), scale.z);
    }
};

}  // namespace engine
