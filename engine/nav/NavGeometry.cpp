#include "engine/nav/NavGeometry.h"

namespace engine {

void NavGeometry::addBox(const Vec3& centre, const Vec3& size, const Quat& rotation) {
    const Vec3 h = size * 0.5f;
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        vertices.push_back(centre + rotation * corner);
    }
    // Each face as its four corner bits, wound so that (b - a) x (c - a) points out of the box;
    // that is the winding Recast reads as "facing up" on the top face.
    static constexpr int kFaces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& f : kFaces) {
        indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
        indices.insert(indices.end(), {base + f[0], base + f[2], base + f[3]});
    }
}

void NavGeometry::addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    for (int i : tris) indices.push_back(base + i);
}

}  // namespace engine
