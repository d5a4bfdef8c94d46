#pragma once
// Static level geometry written by hand: vertices in the object's frame and three indices per
// triangle (counter-clockwise seen from the side that faces up for walkable floors). Only static:
// a mesh under a Rigidbody is refused with a log line.
#include "engine/physics/Collider.h"

#include <vector>

namespace engine {

class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    static void describe(Describe<MeshCollider>& d) {
        describeCommon(d);
        d.field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
    }
    void fillShape(ColliderDesc& d, const Vec3& scale) const override {
        d.type = ShapeType::Mesh;
        d.center = center * scale;
        d.vertices.clear();
        d.vertices.reserve(vertices.size());
        for (const Vec3& v : vertices) d.vertices.push_back(v * scale);
        d.indices.clear();
        d.indices.reserve(triangles.size());
        // A negative index must reach the world's check as an out-of-range one, not wrap silently.
        for (int i : triangles) d.indices.push_back(i < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(i));
    }
};

}  // namespace engine
