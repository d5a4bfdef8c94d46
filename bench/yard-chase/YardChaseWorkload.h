#pragma once
// The yard-chase workload: a walled 60 x 60 m yard with 20 crates, N guards chasing a target that
// circles faster than they can run, each probing toward it with one ray per step. Every column of
// the benchmark (bare libraries, our engine) builds its scene from these numbers and nothing else,
// so their figures compare. Axes: y up; metres, seconds, degrees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace yardchase {

struct Float3 {
    float x = 0, y = 0, z = 0;
};

struct Box {
    Float3 centre;
    Float3 size;  // full extents
};

constexpr int kAgentCounts[] = {10, 100, 500};

// Both columns run each N once, timing only the steps (manual time), in milliseconds.
template <class Benchmark>
void runsOfTheWorkload(Benchmark* b) {
    for (int n : kAgentCounts) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

constexpr float kDt = 1.0f / 50.0f;
constexpr int kSteps = 3000;  // 60 s of game time

// Agents.
constexpr float kAgentRadius = 0.35f;
constexpr float kAgentHeight = 1.8f;   // capsule, end caps included
constexpr float kCapsuleCentreY = 0.95f;  // bottom 0.05 above the floor
constexpr float kMaxSpeed = 3.5f;
constexpr float kMaxAcceleration = 8.0f;
constexpr float kSeparationWeight = 8.0f;
constexpr float kCollisionQueryRange = 12.0f * kAgentRadius;
constexpr float kPathOptimizationRange = 30.0f * kAgentRadius;
constexpr int kAvoidancePreset = 3;  // highest of the four quality presets (low, medium, good, high)
constexpr int kRepathPeriod = 10;    // agent i asks again on steps k with k mod 10 == i mod 10
// Box searched around T for the nearest mesh point; T passes through some crates, whose nearest
// walkable point is up to about 1.6 m away horizontally.
constexpr Float3 kTargetSearchHalfExtents = {2.0f, 2.0f, 2.0f};

// Probe rays.
constexpr float kProbeHeight = 1.0f;
constexpr float kProbeLength = 10.0f;

// Navigation mesh bake. Units as Recast's sample tools read them: cells for region sizes and the
// detail sample distance, cells for edge error, cell heights for detail error.
struct NavBake {
    float cellSize = 0.2f, cellHeight = 0.2f;
    float agentHeight = 1.8f, agentRadius = 0.35f, agentMaxClimb = 0.4f, agentMaxSlope = 45.0f;
    int regionMinSize = 8, regionMergeSize = 20;
    float edgeMaxLen = 12.0f, edgeMaxError = 1.3f;
    int vertsPerPoly = 6;
    float detailSampleDist = 6.0f, detailSampleMaxError = 1.0f;
    // All three span filters, watershed partitioning.
};
constexpr NavBake kNavBake{};

// Floor, four walls on its edge, 20 crates. All static; the navigation mesh is baked from them.
inline std::vector<Box> staticBoxes() {
    std::vector<Box> boxes;
    boxes.push_back({{0, -0.5f, 0}, {60, 1, 60}});
    boxes.push_back({{0, 1.5f, 29.75f}, {60, 3, 0.5f}});
    boxes.push_back({{0, 1.5f, -29.75f}, {60, 3, 0.5f}});
    boxes.push_back({{29.75f, 1.5f, 0}, {0.5f, 3, 60}});
    boxes.push_back({{-29.75f, 1.5f, 0}, {0.5f, 3, 60}});
    for (float x : {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f})
        for (float z : {-15.0f, -5.0f, 5.0f, 15.0f}) boxes.push_back({{x, 1, z}, {2, 2, 2}});
    return boxes;
}

// Where agent k starts, on the floor: rows of 50, one metre apart.
inline Float3 startPosition(int k) {
    return {-24.5f + static_cast<float>((17 * k) % 50), 0.0f, -28.0f + static_cast<float>(k / 50)};
}

// The target during step k (game time k / 50 s): a 20 m circle once every 20 s.
inline Float3 targetAt(int step) {
    constexpr double kTwoPi = 6.283185307179586;
    const double t = static_cast<double>(step) / 50.0;
    return {static_cast<float>(20.0 * std::cos(kTwoPi * t / 20.0)), 0.0f,
            static_cast<float>(20.0 * std::sin(kTwoPi * t / 20.0))};
}

inline bool asksForPath(int step, int agent) { return step == 0 || step % kRepathPeriod == agent % kRepathPeriod; }

// The end distance is measured against the target of the last step.
inline Float3 endTarget() { return targetAt(kSteps - 1); }

inline float horizontalDistance(const Float3& a, const Float3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Unit horizontal direction of the probe from an agent at p toward T; false when the agent stands
// on T and there is no direction to probe in.
inline bool probeDirection(const Float3& p, const Float3& target, Float3& dir) {
    const float dx = target.x - p.x, dz = target.z - p.z, len = std::hypot(dx, dz);
    if (len < 1e-6f) return false;
    dir = {dx / len, 0.0f, dz / len};
    return true;
}

// Triangles of a box, wound so that (b - a) x (c - a) points out of it (Recast's "up" on top).
inline void appendBoxTriangles(const Box& b, std::vector<float>& verts, std::vector<int>& tris) {
    const int base = static_cast<int>(verts.size() / 3);
    const float h[3] = {b.size.x * 0.5f, b.size.y * 0.5f, b.size.z * 0.5f};
    for (int i = 0; i < 8; ++i) {
        verts.push_back(b.centre.x + ((i & 1) ? h[0] : -h[0]));
        verts.push_back(b.centre.y + ((i & 2) ? h[1] : -h[1]));
        verts.push_back(b.centre.z + ((i & 4) ? h[2] : -h[2]));
    }
    static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
}

}  // namespace yardchase
