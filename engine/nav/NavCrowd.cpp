#include "engine/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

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

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

dtCrowdAgentParams toDetour(const NavAgentParams& p) {
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.maxAcceleration;
    d.maxSpeed = p.maxSpeed;
    d.collisionQueryRange = p.collisionQueryRange > 0 ? p.collisionQueryRange : p.radius * 12.0f;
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
    const dtCrowdAgentParams dp = toDetour(params);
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
    s->hasDestination = true;
    s->destination = onMesh;
    s->destinationPoly = poly;
    if (s->stopped) return true;
    return request(id.index, *s);
}

void NavCrowd::stop(NavAgentId id) {
    Slot* s = slot(id);
    if (!s) return;
    s->stopped = true;
    s->arrived = false;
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

void NavCrowd::update(float dt) {
    if (dt <= 0) return;
    crowd_->update(dt, nullptr);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.used || !s.hasDestination || s.stopped || s.arrived) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(static_cast<int>(i));
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_VALID || isPending(*ag))
            continue;
        const float left = pathDistance(*ag);
        const bool stalled = left < s.params.radius && dtVlen(ag->vel) < kStalledSpeed;
        if (left <= std::max(s.params.stoppingDistance, kArrivalTolerance) || stalled) {
            halt(static_cast<int>(i));
            s.arrived = true;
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
