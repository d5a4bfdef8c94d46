/*
 * Answers questions about a baked Detour mesh: nearest points, reachability and paths, under one
 * filter that skips polygons behind a shut door. Points are first snapped to polygons and then
 * compared by island, a label that a flood fill gives to each connected part of the mesh. Opening
 * or shutting a door rewrites polygon flags, and the labels must be rebuilt with them because
 * reachability reads labels instead of searching for a path. findPath uses both steps: it moves
 * the goal onto the start's island, then has Detour find the polygons and corners between.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace engine {

namespace {
// Enough search nodes for a whole level-sized single tile.
constexpr int kQueryNodes = 4096;
}  // namespace

// The mesh belongs to this object from the call on, even if construction fails. doorShut_ takes
// its size from doorPolys_, not from the moved-from parameter, so doorPolys_ must stay declared
// before it in the class.
NavMesh::NavMesh(dtNavMesh* mesh, const NavMeshSettings& settings, std::vector<std::vector<unsigned int>> doorPolygons)
    : mesh_(mesh), query_(dtAllocNavMeshQuery()), filter_(std::make_unique<dtQueryFilter>()), settings_(settings),
      doorPolys_(std::move(doorPolygons)), doorShut_(doorPolys_.size(), false) {
    filter_->setIncludeFlags(kNavWalkableFlag);
    filter_->setExcludeFlags(kNavShutFlag);
    // A throwing constructor does not run the destructor, so the query and the mesh are freed here
    // by hand.
    if (!query_ || dtStatusFailed(query_->init(mesh_, kQueryNodes))) {
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
        throw std::runtime_error("navigation: could not set up a query on the baked mesh");
    }
    labelIslands();
}

// Flood fills the mesh from each open polygon that has no label yet. Cost grows with the whole
// mesh, and it runs once at construction and again at each real door change.
void NavMesh::labelIslands() {
    // The const pointer picks Detour's public getTile; the overload for a non-const mesh is
    // private.
    const dtNavMesh* mesh = mesh_;
    islands_.assign(static_cast<std::size_t>(mesh->getMaxTiles()), {});
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        // Tile slots without a header hold no tile and keep an empty list. -1 means both "not
        // visited yet" and, once the fill is done, "shut doorway".
        if (tile && tile->header) islands_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(tile->header->polyCount), -1);
    }
    int next = 0;
    std::vector<dtPolyRef> open;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = mesh->getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            if (islands_[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] >= 0) continue;
            if (tile->polys[i].flags & kNavShutFlag) continue;
            const int island = next++;
            islands_[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] = island;
            open.assign(1, base | static_cast<dtPolyRef>(i));
            while (!open.empty()) {
                const dtPolyRef ref = open.back();
                open.pop_back();
                const dtMeshTile* pt = nullptr;
                const dtPoly* poly = nullptr;
                mesh->getTileAndPolyByRefUnsafe(ref, &pt, &poly);
                // A polygon's neighbours hang off it as a linked list of indices into its tile's
                // link array.
                for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = pt->links[k].next) {
                    const dtPolyRef nei = pt->links[k].ref;
                    if (!nei) continue;
                    unsigned int salt = 0, it = 0, ip = 0;
                    mesh->decodePolyId(nei, salt, it, ip);
                    int& label = islands_[it][ip];
                    // The label is set when a polygon is pushed, not when it is popped, so a
                    // polygon with several neighbours enters the stack once. Shut polygons stop
                    // the fill, which is how one shut door splits two rooms into two islands.
                    if (label < 0 && !(mesh->getTile(static_cast<int>(it))->polys[ip].flags & kNavShutFlag)) {
                        label = island;
                        open.push_back(nei);
                    }
                }
            }
        }
    }
}

// The bounds test turns a reference outside the labelled tiles or polygons into -1 instead of an
// out-of-range read.
int NavMesh::islandOf(unsigned int polyRef) const {
    unsigned int salt = 0, it = 0, ip = 0;
    mesh_->decodePolyId(polyRef, salt, it, ip);
    if (it >= islands_.size() || ip >= islands_[it].size()) return -1;
    return islands_[it][ip];
}

bool NavMesh::isDoorShut(int door) const {
    return door >= 0 && door < doorCount() && doorShut_[static_cast<std::size_t>(door)];
}

bool NavMesh::setDoorShut(int door, bool shut) {
    // An unknown door or an unchanged state returns before the relabelling, so calling this each
    // step with the same value is cheap.
    if (door < 0 || door >= doorCount() || doorShut_[static_cast<std::size_t>(door)] == shut) return false;
    doorShut_[static_cast<std::size_t>(door)] = shut;
    // setPolyFlags replaces the whole flag word, so the walkable and door bits have to be given
    // again: 7 when shut, 3 when open.
    const unsigned short flags = shut ? kNavWalkableFlag | kNavDoorFlag | kNavShutFlag : kNavWalkableFlag | kNavDoorFlag;
    for (unsigned int ref : doorPolys_[static_cast<std::size_t>(door)]) mesh_->setPolyFlags(ref, flags);
    labelIslands();
    return true;
}

std::optional<NavMesh::PolyPoint> NavMesh::nearestPoly(const Vec3& point, const Vec3& halfExtents) const {
    PolyPoint found;
    dtPolyRef ref = 0;
    // Detour reports success with a zero reference when the box holds no polygon that passes the
    // filter, hence the second test.
    if (dtStatusFailed(query_->findNearestPoly(&point.x, &halfExtents.x, filter_.get(), &ref, &found.point.x)) || ref == 0)
        return std::nullopt;
    found.poly = ref;
    return found;
}

namespace {
// Collects, among the polygons a box query touches, the one of a given island nearest a point.
class NearestOnIsland : public dtPolyQuery {
public:
    NearestOnIsland(const NavMesh& mesh, const dtNavMeshQuery& query, const Vec3& target, int island)
        : mesh_(mesh), query_(query), target_(target), island_(island) {}
    // Detour may hand over one query's polygons in several batches, so the best find is kept in
    // members across calls.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            if (mesh_.islandOf(refs[i]) != island_) continue;
            Vec3 closest{};
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &target_.x, &closest.x, nullptr))) continue;
            const float d = glm::distance(closest, target_);
            if (d < bestDistance) {
                bestDistance = d;
                best = {closest, refs[i]};
            }
        }
    }
    float bestDistance = 1e30f;
    NavMesh::PolyPoint best;

private:
    const NavMesh& mesh_;
    const dtNavMeshQuery& query_;
    Vec3 target_;
    int island_;
};
}  // namespace

std::optional<NavMesh::PolyPoint> NavMesh::nearestOnIsland(const Vec3& target, int island, const Vec3& halfExtents) const {
    if (island < 0) return std::nullopt;
    // With half-extents (1.2, 2, 1.2), a find 1.5 away is not accepted at scale 1, since a nearer
    // polygon could lie just outside the 1.2 sides. At scale 2 the smallest side is 2.4 and the
    // find stands.
    for (float scale = 1; scale <= 16; scale *= 2) {
        const Vec3 box = halfExtents * scale;
        NearestOnIsland search(*this, *query_, target, island);
        query_->queryPolygons(&target.x, &box.x, filter_.get(), &search);
        // Anything nearer than the best find would lie inside a box of that half-size, which this
        // one covers once the find is no farther than the box's smallest half-extent.
        if (search.best.poly && search.bestDistance <= std::min({box.x, box.y, box.z})) return search.best;
        // The last box takes its best find without that proof.
        if (search.best.poly && scale == 16) return search.best;
    }
    return std::nullopt;
}

std::optional<Vec3> NavMesh::nearestReachablePoint(const Vec3& from, const Vec3& target, const Vec3& halfExtents) const {
    // This check is the whole difference from reachablePointToward: a target with no mesh around
    // it is refused here.
    if (!nearestPoly(target, halfExtents)) return std::nullopt;
    return reachablePointToward(from, target, halfExtents);
}

std::optional<Vec3> NavMesh::reachablePointToward(const Vec3& from, const Vec3& target, const Vec3& halfExtents) const {
    const auto start = nearestPoly(from, halfExtents);
    if (!start) return std::nullopt;
    const int island = islandOf(start->poly);
    // The mesh point nearest the target wins if it is on the start's island; otherwise the island
    // itself is searched, even when a closer polygon exists elsewhere.
    if (const auto end = nearestPoly(target, halfExtents); end && islandOf(end->poly) == island) return end->point;
    if (auto onIsland = nearestOnIsland(target, island, halfExtents)) return onIsland->point;
    return std::nullopt;
}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

Vec3 NavMesh::defaultSearchExtents() const {
    // These are half-extents: radius 0.5, cell 0.2 and height 2 give (1.2, 2, 1.2).
    return {settings_.agentRadius * 2.0f + settings_.cellSize, settings_.agentHeight,
            settings_.agentRadius * 2.0f + settings_.cellSize};
}

std::optional<Vec3> NavMesh::nearestPoint(const Vec3& point, const Vec3& halfExtents) const {
    if (auto found = nearestPoly(point, halfExtents)) return found->point;
    return std::nullopt;
}

bool NavMesh::isReachable(const Vec3& from, const Vec3& to, const Vec3& halfExtents) const {
    const auto start = nearestPoly(from, halfExtents);
    const auto end = nearestPoly(to, halfExtents);
    // The >= 0 test keeps two polygons without an island from counting as joined.
    return start && end && islandOf(start->poly) >= 0 && islandOf(start->poly) == islandOf(end->poly);
}

std::vector<Vec3> NavMesh::findPath(const Vec3& from, const Vec3& to, const Vec3& halfExtents) const {
    const auto start = nearestPoly(from, halfExtents);
    const auto end = nearestReachablePoint(from, to, halfExtents);
    if (!start || !end) return {};
    // nearestReachablePoint returns a bare position, so it is snapped once more to get the polygon
    // Detour needs.
    const auto endPoly = nearestPoly(*end, halfExtents);
    if (!endPoly) return {};
    constexpr int kMaxPolys = 512;
    std::vector<dtPolyRef> polys(kMaxPolys);
    int polyCount = 0;
    if (dtStatusFailed(query_->findPath(start->poly, endPoly->poly, &start->point.x, &endPoly->point.x, filter_.get(),
                                        polys.data(), &polyCount, kMaxPolys)) ||
        polyCount == 0)
        return {};
    std::vector<Vec3> corners(kMaxPolys);
    int cornerCount = 0;
    // Pulls the polygon corridor taut into corners, the start and end points among them. Detour
    // writes packed floats straight into the Vec3 array.
    if (dtStatusFailed(query_->findStraightPath(&start->point.x, &endPoly->point.x, polys.data(), polyCount,
                                                &corners[0].x, nullptr, nullptr, &cornerCount, kMaxPolys)))
        return {};
    corners.resize(static_cast<std::size_t>(cornerCount));
    return corners;
}

int NavMesh::polygonCount() const {
    int count = 0;
    const dtNavMesh* mesh = mesh_;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

}  // namespace engine
