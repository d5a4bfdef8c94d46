/*
 * Checks the geometry buildPrimitiveMesh returns on the CPU, with no window or picture involved.
 * Two tests walk one constant table of expected bounds and volumes; the others look at the flat
 * shapes' normals and the quad's texture coordinates. Each test builds its own meshes, so their
 * order does not matter.
 */
#include "engine/render/PrimitiveMesh.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

struct PrimitiveCase {
    const char* name;
    Primitive primitive;
    Vec3 min, max;
    float volume;  // enclosed volume for closed shapes, 0 for open ones
};

// The capsule's volume is a cylinder 1 high (pi * 0.25) plus two half spheres of radius 0.5 (pi /
// 6 together), about 1.31.
const std::vector<PrimitiveCase> kCases = {
    {"box", Primitive::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f},
    {"sphere", Primitive::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6},
    {"capsule", Primitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f + kPi / 6},
    {"cylinder", Primitive::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f * 2},
    {"plane", Primitive::Plane, {-5, 0, -5}, {5, 0, 5}, 0},
    {"quad", Primitive::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
};

}  // namespace

TEST(PrimitiveMesh, SizesMatchTheDocumentedUnitShapes) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshData m = buildPrimitiveMesh(c.primitive);
        ASSERT_FALSE(m.indices.empty());
        // Starts inside out, so the first vertex replaces both bounds.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const auto& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.min[k], 1e-4f) << "axis " << k;
            EXPECT_NEAR(hi[k], c.max[k], 1e-4f) << "axis " << k;
        }
    }
}

// Winding decides what back-face culling removes: every triangle must face the way its normals
// say, and closed shapes must enclose their volume (a missing or inverted face changes it).
TEST(PrimitiveMesh, TrianglesFaceOutwardAndClosedShapesEncloseTheirVolume) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshData m = buildPrimitiveMesh(c.primitive);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        double volume = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& d = m.vertices[m.indices[i + 2]];
            Vec3 geo = glm::cross(b.position - a.position, d.position - a.position);
            // A triangle without area has no direction, and normalizing its zero cross product
            // would give NaN.
            ASSERT_GT(glm::length(geo), 0);
            // The slack is for curved shapes, whose vertex normals lean away from the flat
            // triangle.
            EXPECT_GT(glm::dot(glm::normalize(geo), a.normal), 0.2f) << "triangle " << i / 3;
            // Sums signed tetrahedra from the origin; an inward triangle subtracts. Each unit box
            // face gives 1/6, six give 1.
            volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
        }
        for (const auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
        if (c.volume > 0) {
            // Flat facets cut slightly inside a round surface, hence 2%; a lost box face would
            // cost about 17%.
            EXPECT_NEAR(volume, c.volume, c.volume * 0.02);
        }
    }
}

TEST(PrimitiveMesh, FlatShapesFaceTheirDocumentedSide) {
    for (const auto& [p, n] : {std::pair{Primitive::Plane, Vec3(0, 1, 0)}, std::pair{Primitive::Quad, Vec3(0, 0, -1)}}) {
        MeshData m = buildPrimitiveMesh(p);
        for (const auto& v : m.vertices) EXPECT_EQ(v.normal, n);
    }
}

// Seen from its front (a camera looking along +z), a quad's texture reads left to right, bottom to top.
TEST(PrimitiveMesh, QuadTextureIsNotMirroredFromTheFront) {
    MeshData m = buildPrimitiveMesh(Primitive::Quad);
    for (const auto& v : m.vertices) {
        // The corner at x -0.5 must have u 0; mirrored, it would have 1.
        EXPECT_FLOAT_EQ(v.uv.x, v.position.x + 0.5f);
        EXPECT_FLOAT_EQ(v.uv.y, v.position.y + 0.5f);
    }
}
