#pragma once
// Small levels for the navigation tests: a 20 x 20 m floor whose top is y = 0, optionally with a
// 4 x 2 x 4 m crate in the middle.
#include "engine/nav/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace navtest {

using engine::Vec3;

constexpr float kFloorHalf = 10.0f;
constexpr float kCrateHalf = 2.0f;
constexpr float kDt = 1.0f / 50.0f;

inline engine::NavGeometry floorGeometry(bool withCrate) {
    engine::NavGeometry g;
    g.addBox({0, -0.5f, 0}, {2 * kFloorHalf, 1, 2 * kFloorHalf});
    if (withCrate) g.addBox({0, 1, 0}, {2 * kCrateHalf, 2, 2 * kCrateHalf});
    return g;
}

inline std::unique_ptr<engine::NavMesh> bakeOrFail(const engine::NavGeometry& g,
                                                   const engine::NavMeshSettings& s = {}) {
    auto result = engine::NavMeshBuilder::bake(g, s);
    EXPECT_TRUE(result) << result.error;
    return std::move(result.mesh);
}

inline float horizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Horizontal distance from p to the crate's footprint; negative inside it.
inline float distanceToCrate(const Vec3& p) {
    const float dx = std::abs(p.x) - kCrateHalf, dz = std::abs(p.z) - kCrateHalf;
    if (dx <= 0 && dz <= 0) return std::max(dx, dz);
    return std::hypot(std::max(dx, 0.0f), std::max(dz, 0.0f));
}

}  // namespace navtest
