#pragma once
// A mesh whose vertices follow up to four bones each, deformed on the GPU. Built on the CPU (the
// figure generator makes one per character) and drawn in sections, one material per section.
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

// The skinned program's bone array; a mesh naming a higher bone is drawn with that bone ignored.
inline constexpr int kMaxSkinBones = 32;

struct SkinnedVertex {
    Vec3 position;  // in the bind pose
    Vec3 normal;
    Vec2 uv;
    Vec4 bones{0, 0, 0, 0};    // bone indices, as floats so GL 3.3 reads them like any attribute
    Vec4 weights{1, 0, 0, 0};  // summing to 1
};

// A run of triangles sharing one material.
struct SkinnedSection {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// Triangles wind so that cross(b - a, c - a) points out of the surface, as the primitives do.
struct SkinnedMeshData {
    std::vector<SkinnedVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<SkinnedSection> sections;
};

}  // namespace engine
