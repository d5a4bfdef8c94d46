#pragma once
// Vertex data of the unit primitives (sizes in FrameView.h), built on the CPU so they can be
// checked without a GL context.
#include "engine/core/Math.h"
#include "engine/render/FrameView.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// Triangles wind so that cross(b - a, c - a) points out of the surface.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData buildPrimitiveMesh(Primitive primitive);

}  // namespace engine
