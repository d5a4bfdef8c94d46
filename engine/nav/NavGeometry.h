#pragma once
// Triangle soup handed to the navigation bake: world-space positions (y up) and three indices per
// triangle. Level colliders are appended here at scene load.
#include "engine/core/Math.h"

#include <vector>

namespace engine {

struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;

    // A box of `size` (full extents) centred on `centre`, turned by `rotation`. Faces point outward,
    // which the bake needs to tell floors from ceilings.
    void addBox(const Vec3& centre, const Vec3& size, const Quat& rotation = identityQuat());

    // Triangles from another mesh; indices refer to `verts`.
    void addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris);

    bool empty() const { return indices.empty(); }
};

}  // namespace engine
