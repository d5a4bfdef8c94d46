#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

namespace {

// A 60 m yard at 0.2 m cells is 300 x 300; this cap stops a stray cell size from asking for gigabytes.
constexpr long long kMaxGridCells = 4096LL * 4096LL;
// Detour stores tile vertices as 16-bit cell coordinates.
constexpr int kMaxGridSide = std::numeric_limits<unsigned short>::max() - 1;

struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct NavMeshDeleter { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };

NavBakeResult fail(std::string why) { return NavBakeResult{nullptr, "navigation bake: " + std::move(why)}; }

std::string checkSettings(const NavMeshSettings& s) {
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return "cellSize and cellHeight must be above 0";
    if (!(s.agentHeight > 0)) return "agentHeight must be above 0";
    if (!(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) return "agentRadius and agentMaxClimb must not be negative";
    if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return "agentMaxSlope must be in [0, 90) degrees";
    if (s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON) return "vertsPerPoly must be in 3..6";
    if (s.regionMinSize < 0 || s.regionMergeSize < 0) return "region sizes must not be negative";
    if (!(s.edgeMaxLen >= 0) || !(s.edgeMaxError >= 0)) return "edgeMaxLen and edgeMaxError must not be negative";
    if (!(s.detailSampleDist >= 0) || !(s.detailSampleMaxError >= 0)) return "detail sampling values must not be negative";
    return {};
}

std::string checkGeometry(std::span<const Vec3> vertices, std::span<const int> indices) {
    if (indices.empty()) return "no walkable geometry (the scene gave no triangles)";
    if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
            return "index " + std::to_string(indices[i]) + " at position " + std::to_string(i) + " is outside the " +
                   std::to_string(vertices.size()) + " vertices";
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            return "vertex " + std::to_string(i) + " is not a finite number";
    return {};
}

}  // namespace

NavBakeResult NavMeshBuilder::bake(std::span<const Vec3> vertices, std::span<const int> indices,
                                   const NavMeshSettings& s) {
    if (auto why = checkSettings(s); !why.empty()) return fail(why);
    if (auto why = checkGeometry(vertices, indices); !why.empty()) return fail(why);

    static_assert(sizeof(Vec3) == 3 * sizeof(float), "Recast reads vertices as packed float triples");
    const float* verts = &vertices[0].x;
    const int nverts = static_cast<int>(vertices.size());
    const int* tris = indices.data();
    const int ntris = static_cast<int>(indices.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLen / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0.0f : s.cellSize * s.detailSampleDist;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return fail("no walkable geometry (the triangles have no horizontal extent)");
    if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide ||
        static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells)
        return fail("the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells, too many for one mesh; raise cellSize");

    rcContext ctx(false);

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the heightfield");
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    bool anyWalkable = false;
    for (unsigned char a : areas) anyWalkable = anyWalkable || a != RC_NULL_AREA;
    if (!anyWalkable)
        return fail("no walkable geometry (no upward-facing triangle is flatter than " +
                    std::to_string(static_cast<int>(s.agentMaxSlope)) + " degrees)");
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *solid, cfg.walkableClimb))
        return fail("could not rasterize the geometry");

    if (s.filters.lowHangingObstacles) rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    if (s.filters.ledgeSpans) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    if (s.filters.walkableLowHeightSpans) rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("could not build the compact heightfield");
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("could not shrink the walkable area");

    bool regionsOk = false;
    switch (s.partition) {
        case NavPartition::Watershed:
            regionsOk = rcBuildDistanceField(&ctx, *chf) &&
                        rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regionsOk = rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regionsOk = rcBuildLayerRegions(&ctx, *chf, 0, cfg.minRegionArea);
            break;
    }
    if (!regionsOk) return fail("could not build regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("could not trace contours");
    if (cset->nconts == 0)
        return fail("no walkable geometry (every walkable patch is narrower than the agent or smaller than regionMinSize)");

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("could not build polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("could not build the height detail");
    if (pmesh->npolys == 0) return fail("no walkable geometry (the walkable area produced no polygons)");
    if (pmesh->nverts >= 0xffff) return fail("too many polygon vertices for one mesh; raise cellSize");

    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->flags[i] = kNavWalkableFlag;
        pmesh->areas[i] = 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("Detour refused the polygon mesh");

    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return fail("out of memory for the navigation mesh");
    }
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("Detour could not load the baked tile");
    }
    return NavBakeResult{std::make_unique<NavMesh>(mesh.release(), s), {}};
}

}  // namespace engine
