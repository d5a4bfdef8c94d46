/*
 * Turns triangles into a Detour navigation mesh by way of Recast's voxel stages: heightfield,
 * compact heightfield, regions, contours, polygons and height detail, each built from the ones
 * before. Input is checked first, and a stage that fails ends the bake with a message instead of a
 * mesh. Door volumes travel through the middle stages as area ids, which are read back from the
 * finished polygons and then replaced by flags. The order matters there: doors are marked before
 * regions are built and matched before the ids are wiped. On success the mesh passes to a NavMesh
 * along with the polygon references of each door.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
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

// Recast and Detour objects come from those libraries' own allocators and must go back through the
// matching free call. Holding them in unique_ptr with these deleters lets bake return early at any
// stage without leaking.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct NavMeshDeleter { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };

// A failed bake is a null mesh plus the reason.
NavBakeResult fail(std::string why) { return NavBakeResult{nullptr, "navigation bake: " + std::move(why)}; }

// Returns the first problem found, or an empty string. The tests are written as !(x > 0) rather
// than x <= 0 so that NaN, for which each comparison is false, is rejected too.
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

// Passing this check also proves there is at least one vertex, since a first index exists and lies
// in range; bake relies on that when it takes the address of vertices[0].
std::string checkGeometry(std::span<const Vec3> vertices, std::span<const int> indices) {
    if (indices.empty()) return "no walkable geometry (the scene gave no triangles)";
    if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
            return "index " + std::to_string(indices[i]) + " at position " + std::to_string(i) + " is outside the " +
                   std::to_string(vertices.size()) + " vertices";
    // Vertices that no triangle uses are checked as well, because the bounds are computed over all
    // of them.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            return "vertex " + std::to_string(i) + " is not a finite number";
    return {};
}

// Door volumes take the area ids below Recast's walkable area, one per door, so that a doorway never
// shares a polygon with the rooms either side or with a neighbouring door; past 62 doors the ids are
// shared again and the polygon goes to the nearest door of its id.
constexpr int kDoorAreas = RC_WALKABLE_AREA - 1;
// Starts at 1 because 0 is Recast's null area. Doors 0 to 61 get ids 1 to 62, and door 62 gets 1
// again.
unsigned char doorArea(std::size_t door) { return static_cast<unsigned char>(1 + door % kDoorAreas); }

bool finiteVolume(const NavDoorVolume& d) {
    const float v[] = {d.centre.x, d.centre.y, d.centre.z, d.halfSize.x, d.halfSize.y, d.halfSize.z,
                       d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// Marks the walkable spans inside each door's footprint (its box seen from above, from a climb
// below its bottom to its top) with the door's area id.
void markDoors(rcContext& ctx, rcCompactHeightfield& chf, std::span<const NavDoorVolume> doors, float climb) {
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const NavDoorVolume& d = doors[i];
        // Such a door marks nothing; it keeps its place in the list so later doors keep their
        // numbers.
        if (!finiteVolume(d)) continue;
        float footprint[12];
        float hmin = 1e30f, hmax = -1e30f;
        constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            // Corners are taken at the box's mid height and in order around the rectangle, as
            // Recast wants a convex outline and not a crossed one.
            const Vec3 p = d.centre + d.rotation * Vec3(d.halfSize.x * kCorners[c][0], 0, d.halfSize.z * kCorners[c][1]);
            footprint[c * 3] = p.x;
            footprint[c * 3 + 1] = p.y;
            footprint[c * 3 + 2] = p.z;
        }
        // Both ends are measured and sorted by min and max, so a rotation that turns the box
        // upside down still gives a proper height range.
        for (float sy : {-1.0f, 1.0f}) {
            const float y = (d.centre + d.rotation * Vec3(0, d.halfSize.y * sy, 0)).y;
            hmin = std::min(hmin, y);
            hmax = std::max(hmax, y);
        }
        // The range reaches one climb below the box so that a floor slightly under the volume is
        // still caught. Recast relabels walkable spans and leaves unwalkable ones alone, so a door
        // volume cannot make floor out of a wall.
        rcMarkConvexPolyArea(&ctx, footprint, 4, hmin - climb, hmax, doorArea(i), chf);
    }
}

// How far a point lies outside a door's footprint (0 inside), in the door's own axes.
float outsideDoor(const NavDoorVolume& d, const Vec3& p) {
    // Undoing the rotation lines the door up with the axes, so each side needs just one
    // comparison.
    const Vec3 local = glm::inverse(d.rotation) * (p - d.centre);
    const float dx = std::max(std::abs(local.x) - d.halfSize.x, 0.0f);
    const float dz = std::max(std::abs(local.z) - d.halfSize.z, 0.0f);
    // The distance is squared, which is enough for comparing doors: 3 m past one side and 4 m past
    // the other gives 25.
    return dx * dx + dz * dz;
}

// Which door each polygon of a door area belongs to (-1: none).
std::vector<int> doorOfPolygons(const rcPolyMesh& pmesh, std::span<const NavDoorVolume> doors) {
    std::vector<int> owner(static_cast<std::size_t>(pmesh.npolys), -1);
    if (doors.empty()) return owner;
    for (int i = 0; i < pmesh.npolys; ++i) {
        const unsigned char area = pmesh.areas[i];
        // Plain floor keeps owner -1.
        if (area == RC_WALKABLE_AREA || area == RC_NULL_AREA) continue;
        // Recast stores 2 * nvp entries per polygon: vertex indices first, then neighbour data. A
        // polygon with fewer than nvp corners is closed off by the null index.
        const unsigned short* poly = &pmesh.polys[i * 2 * pmesh.nvp];
        Vec3 centroid(0.0f);
        int n = 0;
        for (int k = 0; k < pmesh.nvp && poly[k] != RC_MESH_NULL_IDX; ++k, ++n) {
            const unsigned short* v = &pmesh.verts[poly[k] * 3];
            // Vertices are cell counts from the mesh's minimum corner. With bmin.x = -10 and cells
            // of 0.2, a stored 25 is x = -5.
            centroid += Vec3(pmesh.bmin[0] + v[0] * pmesh.cs, pmesh.bmin[1] + v[1] * pmesh.ch, pmesh.bmin[2] + v[2] * pmesh.cs);
        }
        if (n == 0) continue;
        centroid /= static_cast<float>(n);
        float best = std::numeric_limits<float>::infinity();
        // Visits just the doors that share this id: area 1 looks at doors 0, 62, 124 and so on.
        // With 62 doors or fewer there is a single candidate.
        for (std::size_t d = static_cast<std::size_t>(area - 1); d < doors.size(); d += kDoorAreas) {
            const float away = outsideDoor(doors[d], centroid);
            if (away < best) best = away, owner[static_cast<std::size_t>(i)] = static_cast<int>(d);
        }
    }
    return owner;
}

}  // namespace

// Vertices are world positions with y up, three indices per triangle. The spans are read during
// the call and not kept. Bad input and failed stages come back as a result with a message, while a
// query that cannot be set up on the finished mesh throws from the NavMesh constructor.
NavBakeResult NavMeshBuilder::bake(std::span<const Vec3> vertices, std::span<const int> indices,
                                   const NavMeshSettings& s, std::span<const NavDoorVolume> doors) {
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
    // Metres become whole cells, rounded to the cautious side. With 0.2 cells, a radius of 0.5 is
    // 2.5 cells and becomes 3, a climb of 0.5 becomes 2, and a height of 1.9 becomes 10, so the
    // agent is treated as no smaller and no better at climbing than asked.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLen / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Recast wants areas in cells, the settings give side lengths: a size of 8 means 64 cells.
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    // The setting counts cells, so 6 with 0.2 cells samples every 1.2 m. Anything below 0.9 turns
    // height sampling off.
    cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0.0f : s.cellSize * s.detailSampleDist;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Recast rounds to the nearest cell count, so geometry thinner than half a cell, such as a
    // lone upright wall, gives a side of 0.
    if (cfg.width <= 0 || cfg.height <= 0) return fail("no walkable geometry (the triangles have no horizontal extent)");
    // The product is taken in 64 bits: two sides at the limit of 65534 would overflow an int.
    if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide ||
        static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells)
        return fail("the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells, too many for one mesh; raise cellSize");

    // false switches off Recast's own logging and timers, so the fail messages are what a caller
    // gets to see.
    rcContext ctx(false);

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the heightfield");
    // Recast sets just the triangles flat enough to walk on, so the others must already hold the
    // null area. They are still rasterized below, as walls and obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    bool anyWalkable = false;
    for (unsigned char a : areas) anyWalkable = anyWalkable || a != RC_NULL_AREA;
    if (!anyWalkable)
        return fail("no walkable geometry (no upward-facing triangle is flatter than " +
                    std::to_string(static_cast<int>(s.agentMaxSlope)) + " degrees)");
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *solid, cfg.walkableClimb))
        return fail("could not rasterize the geometry");

    // This filter can make spans walkable, while the next two take walkability away. They run
    // after it so that a ledge or a low ceiling has the last word.
    if (s.filters.lowHangingObstacles) rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    if (s.filters.ledgeSpans) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    if (s.filters.walkableLowHeightSpans) rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("could not build the compact heightfield");
    // No later stage reads the solid heightfield, so its memory is given back before the next ones
    // allocate.
    solid.reset();
    // Pulls the walkable area back from walls and edges by the agent's radius, so that an agent's
    // centre may stand anywhere on the finished mesh.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("could not shrink the walkable area");
    markDoors(ctx, *chf, doors, s.agentMaxClimb);

    // Starts false so that a partition value outside the cases fails the bake. Watershed is the
    // one that needs the distance field built first; the border size is 0 as there is a single
    // tile.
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
    // Polygons refer to vertices by 16-bit index, with 0xffff kept as the null index. Testing here
    // gives a clearer message than Detour's refusal.
    if (pmesh->nverts >= 0xffff) return fail("too many polygon vertices for one mesh; raise cellSize");

    // Must run before the loop below, which overwrites the area ids it reads.
    const std::vector<int> doorOf = doorOfPolygons(*pmesh, doors);
    // One list per door, empty for a door that got no polygons, so list positions match door
    // numbers.
    std::vector<std::vector<unsigned int>> doorPolys(doors.size());
    for (int i = 0; i < pmesh->npolys; ++i) {
        const int door = doorOf[static_cast<std::size_t>(i)];
        pmesh->flags[i] = door >= 0 ? kNavWalkableFlag | kNavDoorFlag : kNavWalkableFlag;
        // With one area for all polygons the filter charges the same cost everywhere; from here on
        // doors are told apart by flags alone. They start open.
        pmesh->areas[i] = 0;
        // Detour keeps the polygons in this order in its one tile; the tile's base is added below.
        if (door >= 0) doorPolys[static_cast<std::size_t>(door)].push_back(static_cast<unsigned int>(i));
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
    // These three are in metres, unlike the cell counts given to Recast.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree speeds up the box searches behind nearest-polygon queries.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    // Copies the mesh arrays into one block, so the Recast objects may be freed when this function
    // returns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("Detour refused the polygon mesh");

    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return fail("out of memory for the navigation mesh");
    }
    // DT_TILE_FREE_DATA hands the block to the mesh once init succeeds. On failure it is still
    // ours and is freed here.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("Detour could not load the baked tile");
    }
    // Reading through a const reference selects the public getTile.
    const dtNavMesh& loaded = *mesh;
    const dtPolyRef base = loaded.getPolyRefBase(loaded.getTile(0));
    for (auto& polys : doorPolys)
        for (auto& p : polys) p |= base;
    // release() gives the Detour mesh to NavMesh, which frees it from then on.
    return NavBakeResult{std::make_unique<NavMesh>(mesh.release(), s, std::move(doorPolys)), {}};
}

}  // namespace engine
