#pragma once
// How a navigation mesh is baked. Units follow the scene: metres and degrees, except where a field
// says "cells" (multiples of cellSize horizontally) or "cell heights" (multiples of cellHeight).
// The defaults are the values our levels are tuned for (human-sized guards on flat prison floors).

namespace engine {

// How Recast splits the walkable area into regions before it makes polygons.
enum class NavPartition {
    Watershed,  // best polygons, slowest bake; the default
    Monotone,   // fastest, long thin polygons
    Layers,     // good for tiled meshes with overlapping floors
};

// Recast's heightfield clean-up passes; all on by default.
struct NavSpanFilters {
    bool lowHangingObstacles = true;    // step onto things lower than agentMaxClimb (kerbs, stairs)
    bool ledgeSpans = true;             // no walking along the top of a drop
    bool walkableLowHeightSpans = true; // no walking under things lower than agentHeight
};

struct NavMeshSettings {
    float cellSize = 0.2f;            // metres, horizontal voxel size
    float cellHeight = 0.2f;          // metres, vertical voxel size
    float agentHeight = 1.8f;         // metres
    float agentRadius = 0.35f;        // metres; walkable area is shrunk by this much away from walls
    float agentMaxClimb = 0.4f;       // metres, highest step an agent walks up
    float agentMaxSlope = 45.0f;      // degrees, steepest walkable surface
    int regionMinSize = 8;            // cells; islands smaller than regionMinSize^2 cells are dropped
    int regionMergeSize = 20;         // cells; regions smaller than regionMergeSize^2 cells are merged
    float edgeMaxLen = 12.0f;         // metres, longest polygon edge along a wall (0 = no limit)
    float edgeMaxError = 1.3f;        // cells, how far a simplified wall outline may stray
    int vertsPerPoly = 6;             // 3..6
    float detailSampleDist = 6.0f;    // cells; below 0.9 the height detail is not sampled
    float detailSampleMaxError = 1.0f;// cell heights
    NavSpanFilters filters;
    NavPartition partition = NavPartition::Watershed;
};

}  // namespace engine
