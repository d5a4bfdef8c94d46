#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // total, both caps included
    int direction = 1;    // axis in the object's frame: 0 = x, 1 = y, 2 = z

    static void describe(Describe<CapsuleCollider>& d);
    void fillShape(ColliderDesc& d, const Vec3& scale) const override {
        d.type = ShapeType::Capsule;
        d.center = center * scale;
        d.axis = direction;
        const int a = std::clamp(direction, 0, 2);
        const float along = std::fabs(scale[a]);
        const float across = maxAbs(scale[(a + 1) % 3], scale[(a + 2) % 3]);
        d.radius = radius * across;
        // The straight part must not go negative when the caps grow faster than the length.
        d.height = std::max(height * along, 2.0f * d.radius);
    }
};

}  // namespace engine
