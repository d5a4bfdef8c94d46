#include "engine/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourProximityGrid.h>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace engine {

static_assert(std::is_same_v<dtPolyRef, unsigned int>, "NavCrowd keeps poly refs as unsigned int");
static_assert(int(kNavAnticipateTurns) == int(DT_CROWD_ANTICIPATE_TURNS) &&
              int(kNavObstacleAvoidance) == int(DT_CROWD_OBSTACLE_AVOIDANCE) &&
              int(kNavSeparation) == int(DT_CROWD_SEPARATION) && int(kNavOptimizeVisibility) == int(DT_CROWD_OPTIMIZE_VIS) &&
              int(kNavOptimizeTopology) == int(DT_CROWD_OPTIMIZE_TOPO));

namespace {

// Even with stopping distance 0 the crowd's last approach slows asymptotically; this close counts.
constexpr float kArrivalTolerance = 0.02f;
// An agent held off its goal by a wall or a neighbour, standing within a radius of it, has got as
// close as it will; below this speed (m/s) it counts as arrived.
constexpr float kStalledSpeed = 0.05f;

// Queueing at a crowded goal: a neighbour counts as standing against an agent within this many times
// their two radii, lying within 60 degrees of the way to the goal, with its own destination within
// kSameGoal metres of the agent's. Slower than kNoHeadway of its top speed toward the goal for
// kQueueDelay seconds, the agent halts; it walks on once nobody stands against it within the wider
// release reach (so it does not flicker), or when re-aimed more than its radius from where it queued.
constexpr float kTouching = 1.2f;
constexpr float kReleaseReach = 1.5f;
constexpr float kAhead = 0.5f;
constexpr float kSameGoal = 1.0f;
constexpr float kNoHeadway = 0.25f;
constexpr float kQueueDelay = 0.3f;

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// The crowd keeps the nearest six of the first 32 agents its grid finds in an agent's query square; in
// a packed crowd the usual square (12 radii) fills up with far ones and misses those that are touching,
// which then walk through each other. An agent with more than kPacked others in that square looks in
// a square of 5 radii instead, until fewer than kUnpacked are left in the wide one.
constexpr int kPacked = 24;
constexpr int kUnpacked = 16;
constexpr float kWideRange = 12.0f;
constexpr float kPackedRange = 5.0f;

float queryRange(const NavAgentParams& p) { return p.collisionQueryRange > 0 ? p.collisionQueryRange : p.radius * kWideRange; }

dtCrowdAgentParams toDetour(const NavAgentParams& p, bool packed = false) {
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.maxAcceleration;
    d.maxSpeed = p.maxSpeed;
    d.collisionQueryRange = packed ? std::min(queryRange(p), p.radius * kPackedRange) : queryRange(p);
    d.pathOptimizationRange = p.pathOptimizationRange > 0 ? p.pathOptimizationRange : p.radius * 30.0f;
    d.separationWeight = p.separationWeight;
    d.updateFlags = p.updateFlags;
    d.obstacleAvoidanceType = std::min<std::uint8_t>(p.obstacleAvoidanceType, kNavAvoidanceHigh);
    d.queryFilterType = 0;
    d.userData = nullptr;
    return d;
}

// Four avoidance presets, from few velocity samples to many: more samples find gaps in a crowd
// that fewer miss, at a cost per agent per update.
void setAvoidancePresets(dtCrowd& crowd) {
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
    struct Preset { unsigned char divs, rings, depth; };
    constexpr Preset kPresets[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        p.velBias = 0.5f;
        p.adaptiveDivs = kPresets[i].divs;
        p.adaptiveRings = kPresets[i].rings;
        p.adaptiveDepth = kPresets[i].depth;
        crowd.setObstacleAvoidanceParams(i, &p);
    }
}

bool isPending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
           (ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetReplan);
}

}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : mesh_(mesh), crowd_(dtAllocCrowd()), slots_(static_cast<std::size_t>(std::max(maxAgents, 1))),
      searchExtents_(4.0f, 4.0f, 4.0f) {
    if (!crowd_ || !crowd_->init(maxAgents < 1 ? 1 : maxAgents, maxAgentRadius > 0 ? maxAgentRadius : 1.0f, mesh.detour())) {
        dtFreeCrowd(crowd_);
        throw std::runtime_error("navigation: could not set up the agent crowd");
    }
    setAvoidancePresets(*crowd_);
    *crowd_->getEditableFilter(0) = mesh.filter();
}

NavCrowd::~NavCrowd() { dtFreeCrowd(crowd_); }

NavCrowd::Slot* NavCrowd::slot(NavAgentId id) {
    if (id.index < 0 || id.index >= static_cast<int>(slots_.size())) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(id.index)];
    return s.used && s.generation == id.generation ? &s : nullptr;
}

const NavCrowd::Slot* NavCrowd::slot(NavAgentId id) const { return const_cast<NavCrowd*>(this)->slot(id); }

const dtCrowdAgent* NavCrowd::agent(NavAgentId id) const { return slot(id) ? crowd_->getAgent(id.index) : nullptr; }

dtCrowdAgent* NavCrowd::editableAgent(NavAgentId id) { return slot(id) ? crowd_->getEditableAgent(id.index) : nullptr; }

bool NavCrowd::contains(NavAgentId id) const { return slot(id) != nullptr; }

bool NavCrowd::snap(const Vec3& point, Vec3& onMesh, unsigned int& poly) const {
    const auto found = mesh_.nearestPoly(point, searchExtents_);
    if (!found) return false;
    onMesh = found->point;
    poly = found->poly;
    return true;
}

NavAgentId NavCrowd::addAgent(const Vec3& position, const NavAgentParams& params) {
    Vec3 onMesh{};
    unsigned int poly = 0;
    if (!snap(position, onMesh, poly)) return {};
    const dtCrowdAgentParams dp = toDetour(params);
    const int index = crowd_->addAgent(&onMesh.x, &dp);
    if (index < 0) return {};
    Slot& s = slots_[static_cast<std::size_t>(index)];
    const std::uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.used = true;
    s.params = params;
    return {index, generation};
}

void NavCrowd::removeAgent(NavAgentId id) {
    Slot* s = slot(id);
    if (!s) return;
    crowd_->removeAgent(id.index);
    s->used = false;
    ++s->generation;
}

void NavCrowd::setParams(NavAgentId id, const NavAgentParams& params) {
    Slot* s = slot(id);
    if (!s) return;
    s->params = params;
    const dtCrowdAgentParams dp = toDetour(params, s->packed);
    crowd_->updateAgentParameters(id.index, &dp);
}

const NavAgentParams* NavCrowd::params(NavAgentId id) const {
    const Slot* s = slot(id);
    return s ? &s->params : nullptr;
}

void NavCrowd::halt(int index) {
    crowd_->resetMoveTarget(index);
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->desiredSpeed = 0;
}

bool NavCrowd::request(int index, Slot& s) {
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    if (s.heldBack && dtVdist2D(&s.heldAt.x, &s.destination.x) <= s.params.radius) return true;
    s.heldBack = false;
    s.arrived = false;
    // Asking to go where it already stands (a chaser re-aiming every frame at a target it reached)
    // needs no path: it has arrived.
    if (dtVdist(ag->npos, &s.destination.x) <= std::max(s.params.stoppingDistance, kArrivalTolerance)) {
        halt(index);
        s.arrived = true;
        return true;
    }
    return crowd_->requestMoveTarget(index, s.destinationPoly, &s.destination.x);
}

bool NavCrowd::setDestination(NavAgentId id, const Vec3& target) {
    Slot* s = slot(id);
    if (!s) return false;
    Vec3 onMesh{};
    unsigned int poly = 0;
    if (!snap(target, onMesh, poly)) return false;
    // A point on another island (the top of a crate, a ledge with no way up) becomes the nearest
    // point the agent can walk to, rather than a partial path that ends wherever the search gave up.
    const dtCrowdAgent* ag = crowd_->getAgent(id.index);
    const dtPolyRef agentPoly = ag->corridor.getFirstPoly();
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && agentPoly && mesh_.islandOf(agentPoly) != mesh_.islandOf(poly)) {
        if (auto reachable = mesh_.nearestOnIsland(target, mesh_.islandOf(agentPoly), searchExtents_)) {
            onMesh = reachable->point;
            poly = reachable->poly;
        }
    }
    // Re-aimed at about the same point (a chaser every frame) it keeps counting how long it has
    // been pressing on the crowd there.
    if (!s->hasDestination || dtVdist2D(&s->destination.x, &onMesh.x) > s->params.radius) s->blockedFor = 0;
    s->hasDestination = true;
    s->requested = target;
    s->destination = onMesh;
    s->destinationPoly = poly;
    if (s->stopped) return true;
    return request(id.index, *s);
}

void NavCrowd::replan() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.used || !s.hasDestination) continue;
        s.heldBack = false;
        setDestination({static_cast<int>(i), s.generation}, s.requested);
    }
}

void NavCrowd::stop(NavAgentId id) {
    Slot* s = slot(id);
    if (!s) return;
    s->stopped = true;
    s->arrived = false;
    s->heldBack = false;
    halt(id.index);
}

bool NavCrowd::resume(NavAgentId id) {
    Slot* s = slot(id);
    if (!s) return false;
    const bool wasStopped = s->stopped;
    s->stopped = false;
    if (!s->hasDestination) return false;
    return wasStopped ? request(id.index, *s) : true;
}

bool NavCrowd::warp(NavAgentId id, const Vec3& position) {
    Slot* s = slot(id);
    if (!s) return false;
    Vec3 onMesh{};
    unsigned int poly = 0;
    if (!snap(position, onMesh, poly)) return false;
    // Put the agent down as the crowd does for a new one, without giving up its slot (and handle).
    dtCrowdAgent* ag = crowd_->getEditableAgent(id.index);
    ag->corridor.reset(poly, &onMesh.x);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVcopy(ag->npos, &onMesh.x);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    halt(id.index);
    s->heldBack = false;
    if (s->hasDestination && !s->stopped && !s->arrived) request(id.index, *s);
    return true;
}

float NavCrowd::pathDistance(const dtCrowdAgent& ag) const {
    float d = 0;
    const float* from = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        const float* corner = &ag.cornerVerts[i * 3];
        d += dtVdist(from, corner);
        from = corner;
    }
    // The corner list covers only the next few turns; the rest is taken as straight.
    return d + dtVdist(from, ag.corridor.getTarget());
}

int NavCrowd::queuedBehind(int index, float reach) const {
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    const dtCrowdAgent* ag = crowd_->getAgent(index);
    float toGoal[3];
    dtVsub(toGoal, &s.destination.x, ag->npos);
    toGoal[1] = 0;
    const float goalDist = dtVlen(toGoal);
    if (goalDist < 1e-4f) return 0;
    int against = 0;
    for (int j = 0; j < ag->nneis; ++j) {
        const int n = ag->neis[j].idx;
        const Slot& other = slots_[static_cast<std::size_t>(n)];
        if (!other.used || !other.hasDestination || !(other.stopped || other.arrived)) continue;
        if (dtVdist2D(&other.destination.x, &s.destination.x) > kSameGoal) continue;
        const dtCrowdAgent* nei = crowd_->getAgent(n);
        float toNei[3];
        dtVsub(toNei, nei->npos, ag->npos);
        toNei[1] = 0;
        const float d = dtVlen(toNei);
        if (d > reach * (s.params.radius + other.params.radius)) continue;
        if (d < 1e-4f || dtVdot2D(toNei, toGoal) / (d * goalDist) >= kAhead) ++against;
    }
    return against;
}

void NavCrowd::update(float dt) {
    if (dt <= 0) return;
    // The grid holds where the agents stood at the last update: near enough to tell a packed crowd.
    const dtProximityGrid* grid = crowd_->getGrid();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.used) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(static_cast<int>(i));
        const float r = queryRange(s.params);
        unsigned short ids[kPacked + 1];
        const int n = grid->queryItems(ag->npos[0] - r, ag->npos[2] - r, ag->npos[0] + r, ag->npos[2] + r, ids, kPacked + 1);
        const bool packed = s.packed ? n >= kUnpacked : n > kPacked;
        if (packed == s.packed) continue;
        s.packed = packed;
        const dtCrowdAgentParams dp = toDetour(s.params, packed);
        crowd_->updateAgentParameters(static_cast<int>(i), &dp);
    }
    // A halted agent stands its ground: the crowd's overlap pass would let every walker behind it
    // shove it along (and two shoved ones that meet never part again), so it is put back.
    pinned_.clear();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.used || !(s.stopped || s.arrived)) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(static_cast<int>(i));
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || !ag->corridor.getFirstPoly()) continue;
        pinned_.push_back({static_cast<int>(i), ag->corridor.getFirstPoly(), toVec(ag->npos)});
    }
    // Nor does it look for a way round its neighbours: wanting no speed, every velocity the avoidance
    // would sample is zero, and in a queued crowd most agents stand.
    for (const Pin& p : pinned_) crowd_->getEditableAgent(p.index)->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
    crowd_->update(dt, nullptr);
    for (const Pin& p : pinned_) {
        dtCrowdAgent* ag = crowd_->getEditableAgent(p.index);
        ag->params.updateFlags = slots_[static_cast<std::size_t>(p.index)].params.updateFlags;
        ag->corridor.reset(p.poly, &p.position.x);
        dtVcopy(ag->npos, &p.position.x);
    }
    // ... and a walker that got inside one is put back out on the mesh, all the way, since the one
    // it met no longer gives way.
    dtNavMeshQuery* query = const_cast<dtNavMeshQuery*>(crowd_->getNavMeshQuery());
    for (const Pin& p : pinned_) {
        const dtCrowdAgent* standing = crowd_->getAgent(p.index);
        for (int j = 0; j < standing->nneis; ++j) {
            const int n = standing->neis[j].idx;
            const Slot& other = slots_[static_cast<std::size_t>(n)];
            if (!other.used || other.stopped || other.arrived) continue;
            dtCrowdAgent* walker = crowd_->getEditableAgent(n);
            if (walker->state != DT_CROWDAGENT_STATE_WALKING) continue;
            float diff[3];
            dtVsub(diff, walker->npos, &p.position.x);
            diff[1] = 0;
            const float d = dtVlen(diff);
            const float apart = standing->params.radius + walker->params.radius;
            if (d >= apart || d < 1e-4f) continue;
            float out[3];
            dtVmad(out, &p.position.x, diff, apart / d);
            out[1] = walker->npos[1];
            walker->corridor.movePosition(out, query, crowd_->getFilter(walker->params.queryFilterType));
            dtVcopy(walker->npos, walker->corridor.getPos());
        }
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        const int index = static_cast<int>(i);
        if (!s.used || !s.hasDestination || s.stopped) continue;
        if (s.arrived) {
            // The one in front walked on or fell: this one follows.
            if (s.heldBack && queuedBehind(index, kReleaseReach) == 0) {
                s.heldBack = false;
                request(index, s);
            }
            continue;
        }
        const dtCrowdAgent* ag = crowd_->getAgent(index);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_VALID || isPending(*ag))
            continue;
        const float left = pathDistance(*ag);
        const bool stalled = left < s.params.radius && dtVlen(ag->vel) < kStalledSpeed;
        if (left <= std::max(s.params.stoppingDistance, kArrivalTolerance) || stalled) {
            halt(index);
            s.arrived = true;
            continue;
        }
        float toGoal[3];
        dtVsub(toGoal, &s.destination.x, ag->npos);
        toGoal[1] = 0;
        const float goalDist = dtVlen(toGoal);
        const float headway = goalDist > 1e-4f ? dtVdot2D(ag->vel, toGoal) / goalDist : 0.0f;
        if (headway < kNoHeadway * s.params.maxSpeed && queuedBehind(index, kTouching) > 0)
            s.blockedFor += dt;
        else
            s.blockedFor = 0;
        if (s.blockedFor >= kQueueDelay) {
            halt(index);
            s.arrived = true;
            s.heldBack = true;
            s.blockedFor = 0;
            s.heldAt = s.destination;
        }
    }
}

Vec3 NavCrowd::position(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag ? toVec(ag->npos) : Vec3{};
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag ? toVec(ag->vel) : Vec3{};
}

Vec3 NavCrowd::desiredVelocity(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag ? toVec(ag->dvel) : Vec3{};
}

std::optional<Vec3> NavCrowd::destination(NavAgentId id) const {
    const Slot* s = slot(id);
    if (!s || !s->hasDestination) return std::nullopt;
    return s->destination;
}

float NavCrowd::remainingDistance(NavAgentId id) const {
    const Slot* s = slot(id);
    if (!s || !s->hasDestination) return 0;
    const dtCrowdAgent* ag = crowd_->getAgent(id.index);
    if (!s->stopped && !s->arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !isPending(*ag))
        return pathDistance(*ag);
    return dtVdist(ag->npos, &s->destination.x);
}

bool NavCrowd::hasPath(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

bool NavCrowd::pathPending(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag && isPending(*ag);
}

bool NavCrowd::isStopped(NavAgentId id) const {
    const Slot* s = slot(id);
    return s && s->stopped;
}

bool NavCrowd::hasArrived(NavAgentId id) const {
    const Slot* s = slot(id);
    return s && s->arrived;
}

bool NavCrowd::isOnMesh(NavAgentId id) const {
    const dtCrowdAgent* ag = agent(id);
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

}  // namespace engine
