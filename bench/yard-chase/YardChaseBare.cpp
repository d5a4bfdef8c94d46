// The yard chase on the bare libraries: Bullet for bodies and rays, Recast for the bake, DetourCrowd
// for the agents, with no layer of ours in between. This is the column our engine is measured
// against, so it does the same work the plain way and nothing more.
#include "YardChaseWorkload.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace yardchase;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Single-tile bake of the yard, the way Recast's solo-mesh pipeline runs.
dtNavMesh* bakeYard() {
    // The mesh is built from the same boxes that become Bullet's static bodies, so agents walk
    // around what the rays can hit. The caller owns the returned mesh and releases it with
    // dtFreeNavMesh.
    std::vector<float> verts;
    std::vector<int> tris;
    for (const Box& b : staticBoxes()) appendBoxTriangles(b, verts, tris);
    const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);
    const NavBake& s = kNavBake;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants these in whole cells. Height and radius round up and climb rounds down, so
    // rounding never lets an agent through a tighter gap or up a higher step than its real size
    // allows. With cells 0.2 high, a height of 1.9 (9.5 cells) becomes 10, and a climb of 0.5 (2.5
    // cells) becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLen / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give a region's side in cells while Recast compares areas, hence the squares: a
    // side of 8 means 64 cells.
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    // The detail settings are multiples of the cell size and height, and are turned into world
    // units here.
    cfg.detailSampleDist = s.cellSize * s.detailSampleDist;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    // Triangles start as unwalkable, and the marking call changes only those within the slope
    // limit.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
    rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb);
    // The order matters: this filter first makes low obstacles that can be stepped over walkable,
    // then the next two take away ledges and spans without enough headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
    rcFreeHeightField(solid);
    // Eroding by the agent's radius keeps the mesh away from walls, so an agent can be treated as
    // a point on it. It has to come before the regions are built, since they cover whatever is
    // still walkable.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    // rcBuildRegions grows its regions from this distance field, so it must be built first.
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);

    rcContourSet* cset = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    // The detail mesh samples heights from the compact heightfield, which is why that is freed
    // only after this call.
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    if (pmesh->npolys == 0) throw std::runtime_error("yard bake produced no polygons");
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Detour's query filter passes a polygon only if it shares a flag with the filter, so a
        // polygon left at flag 0 could never be walked on or found.
        pmesh->flags[i] = 1;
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
    // Detour takes these in world units, unlike the cell counts in cfg.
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
    // Detour packs everything into a buffer of its own, so both Recast meshes can be freed right
    // after, whether or not it succeeded.
    const bool created = dtCreateNavMeshData(&params, &data, &dataSize);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
    if (!created) throw std::runtime_error("Detour refused the yard mesh");
    dtNavMesh* nav = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the buffer to the mesh, which frees it along with itself.
    if (dtStatusFailed(nav->init(data, dataSize, DT_TILE_FREE_DATA))) throw std::runtime_error("Detour could not load the yard");
    return nav;
}

// The four avoidance presets of the crowd, few velocity samples to many.
void setAvoidancePresets(dtCrowd& crowd) {
    // Starting from a copy of the crowd's own preset 0 keeps its defaults for the fields not set
    // below.
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
    // Each row holds divisions, rings and depth.
    const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        p.velBias = 0.5f;
        p.adaptiveDivs = presets[i][0];
        p.adaptiveRings = presets[i][1];
        p.adaptiveDepth = presets[i][2];
        crowd.setObstacleAvoidanceParams(i, &p);
    }
}

// Nearest hit along a ray, passing through the capsule of the agent that casts it.
struct RayIgnoringSelf : btCollisionWorld::ClosestRayResultCallback {
    RayIgnoringSelf(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self_(self) {}
    // The agent's own capsule is turned away in the broadphase, before any exact ray test.
    // Everything else still goes through Bullet's usual group and mask check.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self_) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self_;
};

// Member order carries the lifetimes. The world is built after the parts it points to, and bodies
// are destroyed before the motion states and shapes they hold raw pointers to.
struct BulletYard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> capsules;  // one per agent

    btRigidBody* add(std::unique_ptr<btCollisionShape> shape, const btVector3& at, bool kinematic) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        // Mass 0 makes the body immovable for the solver, so neither gravity nor contacts shift
        // it, and no inertia is needed.
        btRigidBody::btRigidBodyConstructionInfo info(0, motions.back().get(), shape.get());
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet reads a kinematic body's motion state only while it is awake, and adding a
            // body of mass 0 would put it to sleep. Setting this state before addRigidBody keeps
            // the capsules following their agents.
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        shapes.push_back(std::move(shape));
        world.addRigidBody(body);
        return body;
    }

    ~BulletYard() {
        // This runs before any member is destroyed, so the world lets go of each body while both
        // still exist.
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

void BM_YardChase_Bare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Bake and set-up, timed apart from the steps.
        const auto bakeStart = Clock::now();
        dtNavMesh* nav = bakeYard();
        const double bakeSeconds = secondsSince(bakeStart);

        const auto setupStart = Clock::now();
        dtCrowd* crowd = dtAllocCrowd();
        crowd->init(n, kAgentRadius, nav);
        setAvoidancePresets(*crowd);
        dtCrowdAgentParams ap{};
        ap.radius = kAgentRadius;
        ap.height = kAgentHeight;
        ap.maxAcceleration = kMaxAcceleration;
        ap.maxSpeed = kMaxSpeed;
        ap.collisionQueryRange = kCollisionQueryRange;
        ap.pathOptimizationRange = kPathOptimizationRange;
        ap.separationWeight = kSeparationWeight;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        ap.obstacleAvoidanceType = kAvoidancePreset;
        std::vector<int> agents(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const Float3 p = startPosition(k);
            // The position is passed as a pointer to its first float, and Detour reads three in a
            // row from there.
            agents[static_cast<std::size_t>(k)] = crowd->addAgent(&p.x, &ap);
            if (agents[static_cast<std::size_t>(k)] < 0) throw std::runtime_error("crowd refused an agent");
        }
        const dtNavMeshQuery* query = crowd->getNavMeshQuery();
        // Filter 0 is the one the agents use too, as the zeroed parameters leave their filter type
        // at 0. The target is therefore looked up under the same rules as their paths.
        const dtQueryFilter* filter = crowd->getFilter(0);

        auto yard = std::make_unique<BulletYard>();
        yard->world.setGravity({0, -9.81f, 0});
        for (const Box& b : staticBoxes())
            yard->add(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f),
                      {b.centre.x, b.centre.y, b.centre.z}, false);
        for (int k = 0; k < n; ++k) {
            const Float3 p = startPosition(k);
            // Bullet's capsule height covers only the cylinder between the two caps, so both radii
            // come off: a height of 1.8 and a radius of 0.3 leave 1.2. Capsule k belongs to agent
            // k, which the loops below rely on.
            yard->capsules.push_back(yard->add(
                std::make_unique<btCapsuleShape>(kAgentRadius, kAgentHeight - 2 * kAgentRadius),
                {p.x, kCapsuleCentreY, p.z}, true));
        }
        const double setupSeconds = secondsSince(setupStart);

        // The timed part: 3000 steps.
        long long rayHits = 0;
        double physicsSeconds = 0, navSeconds = 0;
        const auto stepsStart = Clock::now();
        for (int step = 0; step < kSteps; ++step) {
            const Float3 target = targetAt(step);

            const auto navStart = Clock::now();
            dtPolyRef targetRef = 0;
            float targetOnMesh[3];
            // The target is snapped to the nearest polygon within the search box. If there is none
            // the reference stays 0, no requests are made this step, and agents keep the targets
            // they had.
            query->findNearestPoly(&target.x, &kTargetSearchHalfExtents.x, filter, &targetRef, targetOnMesh);
            if (targetRef)
                for (int i = 0; i < n; ++i)
                    if (asksForPath(step, i)) crowd->requestMoveTarget(agents[static_cast<std::size_t>(i)], targetRef, targetOnMesh);
            crowd->update(kDt, nullptr);
            // One reading ends the navigation time and starts the physics time, so moving the
            // capsules and casting the rays count as physics.
            const auto physicsStart = Clock::now();
            navSeconds += std::chrono::duration<double>(physicsStart - navStart).count();

            for (int i = 0; i < n; ++i) {
                const float* p = crowd->getAgent(agents[static_cast<std::size_t>(i)])->npos;
                btTransform t;
                t.setIdentity();
                t.setOrigin({p[0], kCapsuleCentreY, p[2]});
                // Only the motion state is written here; the body takes up the new place in
                // stepSimulation. The height is a constant, so small height differences in the
                // mesh do not move the capsules up or down.
                yard->capsules[static_cast<std::size_t>(i)]->getMotionState()->setWorldTransform(t);
            }
            // With 0 substeps Bullet makes exactly one step of kDt, without storing up or
            // interpolating time. It must come before the rays, so they meet the capsules where
            // the agents stand now.
            yard->world.stepSimulation(kDt, 0);
            for (int i = 0; i < n; ++i) {
                const float* p = crowd->getAgent(agents[static_cast<std::size_t>(i)])->npos;
                Float3 dir;
                // No ray is cast for an agent when probeDirection gives no direction, so the
                // number of rays in a step can be below n.
                if (!probeDirection({p[0], p[1], p[2]}, target, dir)) continue;
                const btVector3 from(p[0], kProbeHeight, p[2]);
                const btVector3 to = from + btVector3(dir.x, 0, dir.z) * kProbeLength;
                RayIgnoringSelf ray(from, to, yard->capsules[static_cast<std::size_t>(i)]);
                yard->world.rayTest(from, to, ray);
                if (ray.hasHit()) ++rayHits;
            }
            physicsSeconds += secondsSince(physicsStart);
        }
        const double stepsSeconds = secondsSince(stepsStart);
        // Only the steps are handed over as the iteration's time; the bake and set-up appear as
        // counters of their own.
        state.SetIterationTime(stepsSeconds);

        double endDistance = 0;
        const Float3 end = endTarget();
        for (int i = 0; i < n; ++i) {
            const float* p = crowd->getAgent(agents[static_cast<std::size_t>(i)])->npos;
            endDistance += horizontalDistance({p[0], p[1], p[2]}, end);
        }

        // 3000 steps in 6 s would give 500 steps per second, and 4.5 s of that in physics would
        // give 1.5 ms per step. These are assigned rather than added up, so with several
        // iterations the last one's figures stand.
        state.counters["steps_per_s"] = kSteps / stepsSeconds;
        state.counters["mean_end_distance"] = endDistance / n;
        state.counters["ray_hits"] = static_cast<double>(rayHits);
        state.counters["physics_ms_per_step"] = physicsSeconds * 1000.0 / kSteps;
        state.counters["nav_ms_per_step"] = navSeconds * 1000.0 / kSteps;
        state.counters["bake_ms"] = bakeSeconds * 1000.0;
        state.counters["setup_ms"] = setupSeconds * 1000.0;

        yard.reset();
        // The crowd holds a pointer to the mesh, so it is freed first.
        dtFreeCrowd(crowd);
        dtFreeNavMesh(nav);
    }
}

}  // namespace

BENCHMARK(BM_YardChase_Bare)->Apply(yardchase::runsOfTheWorkload<benchmark::internal::Benchmark>);
