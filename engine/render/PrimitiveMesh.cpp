#include "engine/render/PrimitiveMesh.h"

namespace engine {

namespace {

constexpr int kSlices = 32;
constexpr int kStacks = 16;  // even, so capsules split at a ring
constexpr float kRadius = 0.5f;

std::uint32_t addVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A flat face: corner + u and v spans (the texture's right and up as seen from outside).
void addFace(MeshData& m, Vec3 center, Vec3 u, Vec3 v, Vec3 normal) {
    std::uint32_t a = addVertex(m, center - u - v, normal, {0, 0});
    std::uint32_t b = addVertex(m, center + u - v, normal, {1, 0});
    std::uint32_t c = addVertex(m, center + u + v, normal, {1, 1});
    std::uint32_t d = addVertex(m, center - u + v, normal, {0, 1});
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Rows of vertices around the y axis joined into a band; row r has kSlices + 1 vertices (the
// seam is doubled so texture u runs 0..1).
void joinRows(MeshData& m, std::uint32_t firstRow, int rows) {
    const std::uint32_t stride = kSlices + 1;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int s = 0; s < kSlices; ++s) {
            std::uint32_t a = firstRow + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
            std::uint32_t b = a + 1, c = a + stride, d = a + stride + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    }
}

// One ring at height y; its normals have horizontal part `normalXZ` and vertical part `normalY`.
void addRow(MeshData& m, float y, float ringRadius, float normalXZ, float normalY, float v) {
    for (int s = 0; s <= kSlices; ++s) {
        float theta = 2.0f * kPi * static_cast<float>(s) / kSlices;
        Vec3 dir(std::cos(theta), 0, std::sin(theta));
        Vec3 n = glm::normalize(dir * normalXZ + Vec3(0, normalY, 0));
        addVertex(m, dir * ringRadius + Vec3(0, y, 0), n, {static_cast<float>(s) / kSlices, v});
    }
}

// Latitude rings of a sphere of radius 0.5; the upper half is lifted by `lift`, the lower half
// dropped by it (a capsule when lift > 0).
MeshData roundBody(float lift) {
    MeshData m;
    int rows = 0;
    for (int i = 0; i <= kStacks; ++i) {
        float phi = kPi * static_cast<float>(i) / kStacks;  // 0 at the top
        float ringR = std::sin(phi) * kRadius, ny = std::cos(phi);
        bool upper = i <= kStacks / 2;
        float y = ny * kRadius + (upper ? lift : -lift);
        float v = 1.0f - static_cast<float>(i) / kStacks;
        addRow(m, y, ringR, std::sin(phi), ny, v);
        ++rows;
        if (lift > 0 && i == kStacks / 2) {  // the same ring again at the bottom of the straight part
            addRow(m, -lift, ringR, 1, 0, v);
            ++rows;
        }
    }
    joinRows(m, 0, rows);
    return m;
}

MeshData cylinder() {
    MeshData m;
    addRow(m, 1.0f, kRadius, 1, 0, 1);
    addRow(m, -1.0f, kRadius, 1, 0, 0);
    joinRows(m, 0, 2);
    for (float side : {1.0f, -1.0f}) {
        std::uint32_t center = addVertex(m, {0, side, 0}, {0, side, 0}, {0.5f, 0.5f});
        std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
        for (int s = 0; s <= kSlices; ++s) {
            float theta = 2.0f * kPi * static_cast<float>(s) / kSlices;
            Vec3 dir(std::cos(theta), 0, std::sin(theta));
            addVertex(m, dir * kRadius + Vec3(0, side, 0), {0, side, 0}, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f});
        }
        for (int s = 0; s < kSlices; ++s) {
            std::uint32_t a = first + static_cast<std::uint32_t>(s);
            m.indices.insert(m.indices.end(), {center, a, a + 1});
        }
    }
    return m;
}

// Puts every triangle's winding in line with its vertex normals and drops the degenerate ones
// (the pole slivers of the latitude rings).
void orient(MeshData& m) {
    std::vector<std::uint32_t> kept;
    kept.reserve(m.indices.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        const auto& va = m.vertices[a];
        const auto& vb = m.vertices[b];
        const auto& vc = m.vertices[c];
        Vec3 geo = glm::cross(vb.position - va.position, vc.position - va.position);
        if (glm::length(geo) < 1e-9f) continue;
        if (glm::dot(geo, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        kept.insert(kept.end(), {a, b, c});
    }
    m.indices = std::move(kept);
}

}  // namespace

MeshData buildPrimitiveMesh(Primitive primitive) {
    MeshData m;
    switch (primitive) {
        case Primitive::Box: {
            // Each face: its u runs along the viewer's right, v along the viewer's up.
            const Vec3 up(0, 1, 0), fwd(0, 0, 1);
            for (Vec3 n : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
                addFace(m, n * 0.5f, glm::cross(n, up) * 0.5f, up * 0.5f, n);
            }
            addFace(m, {0, 0.5f, 0}, glm::cross(Vec3(0, 1, 0), fwd) * 0.5f, fwd * 0.5f, {0, 1, 0});
            addFace(m, {0, -0.5f, 0}, glm::cross(Vec3(0, -1, 0), -fwd) * 0.5f, -fwd * 0.5f, {0, -1, 0});
            break;
        }
        case Primitive::Sphere: m = roundBody(0.0f); break;
        case Primitive::Capsule: m = roundBody(0.5f); break;
        case Primitive::Cylinder: m = cylinder(); break;
        case Primitive::Plane: addFace(m, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0}); break;
        case Primitive::Quad: addFace(m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1}); break;
    }
    orient(m);
    return m;
}

}  // namespace engine
