#pragma once
// Triangle soup handed to the navigation bake: world-space positions (y up) and three indices per
// triangle. Level colliders are appended here at scene load.
#include "engine/core/Math.h"

#include <vector>

namespace engine {

// A doorway volume in world space: a box of halfSize about centre, turned (about y) by rotation.
struct NavDoorVolume {
    Vec3 centre{0.0f};
    Vec3 halfSize{0.0f};
    Quat rotation{1, 0, 0, 0};
};

struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    // The bake keeps the floor inside each of these walkable and makes it door polygons of its own,
    // in this order (NavMesh::doorCount).
    std::vector<NavDoorVolume> doors;

    // A box of `size` (full extents) centred on `centre`, turned by `rotation`. Faces point outward,
    // which the bake needs to tell floors from ceilings.
    void addBox(const Vec3& centre, const Vec3& size, const Quat& rotation = identityQuat());

    // Triangles from another mesh; indices refer to `verts`.
    void addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris);

    bool empty() const { return indices.empty(); }
};

}  // namespace engine
