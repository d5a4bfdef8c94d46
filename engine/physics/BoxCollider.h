/*
 * A box collider that describes itself with its object's world scale applied to each axis.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};  // full edge lengths, before scale

    static void describe(Describe<BoxCollider>& d);
    void fillShape(ColliderDesc& d, const Vec3& scale) const override {
        d.type = ShapeType::Box;
        d.center = center * scale;
        // A mirroring scale would make the size negative, which checkShape rejects: size 2 at
        // scale -3 gives 6.
        d.size = glm::abs(size * scale);
    }
};

}  // namespace engine
