#pragma once
// A baked Detour navigation mesh plus the queries gameplay asks of it directly. Made by
// NavMeshBuilder; agents walk it through NavCrowd, which must not outlive it.
#include "engine/core/Math.h"
#include "engine/nav/NavMeshSettings.h"

#include <memory>
#include <optional>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// Polygon flags. Every baked polygon is walkable; those inside a doorway also carry the door flag,
// and the shut flag while their door is shut. filter() walks walkable polygons that are not shut.
constexpr unsigned short kNavWalkableFlag = 1;
constexpr unsigned short kNavDoorFlag = 2;
constexpr unsigned short kNavShutFlag = 4;

class NavMesh {
public:
    // Takes ownership of a Detour mesh that already holds its tile. doorPolygons: per door, the
    // polygons of its doorway (all open).
    NavMesh(dtNavMesh* mesh, const NavMeshSettings& settings,
            std::vector<std::vector<unsigned int>> doorPolygons = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The point on the mesh nearest to `point` within the box point +- halfExtents (metres), or
    // nothing when no polygon lies in that box.
    std::optional<Vec3> nearestPoint(const Vec3& point, const Vec3& halfExtents) const;
    std::optional<Vec3> nearestPoint(const Vec3& point) const { return nearestPoint(point, defaultSearchExtents()); }

    // True when both points lie near the mesh (within halfExtents) on polygons joined by walkable
    // edges: a path exists, not just a partial one that ends at the edge of an island.
    bool isReachable(const Vec3& from, const Vec3& to, const Vec3& halfExtents) const;
    bool isReachable(const Vec3& from, const Vec3& to) const { return isReachable(from, to, defaultSearchExtents()); }

    // The point nearest `target` that an agent standing at `from` can walk to: the nearest mesh
    // point when that is reachable, otherwise the nearest point of from's island (a destination on
    // top of a crate becomes the floor beside it). Nothing when either point is far from the mesh.
    std::optional<Vec3> nearestReachablePoint(const Vec3& from, const Vec3& target, const Vec3& halfExtents) const;
    // The same for a target that may lie far from every polygon (beyond an outer wall, where there is
    // no floor): then the nearest point of from's island, searched out to 16 times halfExtents.
    // Nothing when `from` is far from the mesh or its island has no point that near.
    std::optional<Vec3> reachablePointToward(const Vec3& from, const Vec3& target, const Vec3& halfExtents) const;

    // A search box a little larger than an agent: two radii across, one agent height up and down.
    Vec3 defaultSearchExtents() const;

    // The corners of the shortest walkable way from `from` to `to` (both snapped to the mesh within
    // halfExtents), ending at `to`'s mesh point; a `to` off from's island ends at the nearest point
    // of the island. Empty when either point is far from the mesh.
    std::vector<Vec3> findPath(const Vec3& from, const Vec3& to, const Vec3& halfExtents) const;

    int polygonCount() const;

    // Doors in the order of the bake's door volumes. Shutting one takes its doorway out of every
    // query and path from now on; islands are worked out again. False when nothing changed.
    int doorCount() const { return static_cast<int>(doorPolys_.size()); }
    bool isDoorShut(int door) const;
    bool setDoorShut(int door, bool shut);
    const std::vector<unsigned int>& doorPolygons(int door) const { return doorPolys_.at(static_cast<std::size_t>(door)); }
    // The filter of every query and of the crowd's agents.
    const dtQueryFilter& filter() const { return *filter_; }
    const NavMeshSettings& settings() const { return settings_; }

    // For NavCrowd and for tools; gameplay code has no use for these.
    dtNavMesh* detour() const { return mesh_; }
    // Connected part of the mesh a polygon belongs to; polygons of one island reach each other
    // through no shut door. A shut doorway's polygons belong to no island (-1).
    int islandOf(unsigned int polyRef) const;
    struct PolyPoint {
        Vec3 point;
        unsigned int poly = 0;
    };
    std::optional<PolyPoint> nearestPoly(const Vec3& point, const Vec3& halfExtents) const;
    // Nearest point to `target` on polygons of `island`, searching boxes that double from
    // halfExtents up to 16 times it.
    std::optional<PolyPoint> nearestOnIsland(const Vec3& target, int island, const Vec3& halfExtents) const;

private:
    void labelIslands();

    dtNavMesh* mesh_;
    dtNavMeshQuery* query_;
    std::unique_ptr<dtQueryFilter> filter_;
    NavMeshSettings settings_;
    std::vector<std::vector<unsigned int>> doorPolys_;
    std::vector<bool> doorShut_;
    std::vector<std::vector<int>> islands_;  // per tile, per polygon
};

}  // namespace engine
