/*
 * Puts a component in front of one crowd agent, forwarding calls to the scene's crowd while the
 * agent id is valid. Until then a destination or a stop is kept in pending_ and pendingStop_, and
 * the getters answer from those or with neutral values. Each call looks the module and crowd up
 * afresh, so no pointer to either is held here.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/nav/NavModule.h"

#include <limits>

namespace engine {

// May be null, so callers test the result before use.
NavModule* NavMeshAgent::module() const { return world().module<NavModule>(); }

void NavMeshAgent::onEnable() {
    if (auto* m = module()) m->agentJoined(*this);
}
void NavMeshAgent::onDisable() {
    if (auto* m = module()) m->agentLeft(*this);
}
void NavMeshAgent::onDestroy() { onDisable(); }

// Clamps the public fields, which a scene or script can set to anything. avoidanceQuality is
// clamped before the narrowing cast: -1 becomes 0, where a bare cast would give 255.
NavAgentParams NavMeshAgent::params() const {
    NavAgentParams p;
    p.radius = std::max(radius, 0.01f);
    p.height = std::max(height, 0.01f);
    p.maxSpeed = std::max(speed, 0.0f);
    p.maxAcceleration = std::max(acceleration, 0.0f);
    p.stoppingDistance = std::max(stoppingDistance, 0.0f);
    p.separationWeight = std::max(separationWeight, 0.0f);
    p.obstacleAvoidanceType = static_cast<std::uint8_t>(std::clamp(avoidanceQuality, 0, 3));
    return p;
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid()) return m->crowd()->setDestination(agent_, target);
    // Without an agent, a disabled component refuses the target instead of storing it for later.
    if (!isActiveAndEnabled()) return false;
    pending_ = target;  // walked to once the agent is on a mesh
    return true;
}

// Off the crowd this just raises a flag, which resume lowers again; a pending destination stays as
// it is.
void NavMeshAgent::stop() {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid())
        m->crowd()->stop(agent_);
    else
        pendingStop_ = true;
}

void NavMeshAgent::resume() {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid())
        m->crowd()->resume(agent_);
    else
        pendingStop_ = false;
}

bool NavMeshAgent::isStopped() const {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid()) return m->crowd()->isStopped(agent_);
    return pendingStop_;
}

bool NavMeshAgent::warp(const Vec3& position) {
    NavModule* m = module();
    if (!m || !m->crowd() || !agent_.valid()) {
        // With no agent the object still moves, exactly to `position`, but the result is false
        // because nothing was snapped to a mesh.
        object().setPosition(position);
        return false;
    }
    // The crowd works with points on the mesh, the object sits baseOffset above them. With
    // baseOffset 1, a warp to y = 1 asks the crowd for y = 0; if the agent lands at 0.1, the
    // object goes to 1.1.
    if (!m->crowd()->warp(agent_, position - Vec3(0, baseOffset, 0))) return false;
    object().setPosition(m->crowd()->position(agent_) + Vec3(0, baseOffset, 0));
    // Read back from the object, so the record matches what it reports after the write.
    lastWritten_ = object().position();
    return true;
}

float NavMeshAgent::remainingDistance() const {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid()) {
        // Infinity rather than 0, so a test such as "closer than 1 m" fails for an agent with
        // nowhere to go or not yet on a mesh.
        if (!m->crowd()->destination(agent_)) return std::numeric_limits<float>::infinity();
        return m->crowd()->remainingDistance(agent_);
    }
    return std::numeric_limits<float>::infinity();
}

bool NavMeshAgent::hasPath() const {
    NavModule* m = module();
    return m && m->crowd() && agent_.valid() && m->crowd()->hasPath(agent_);
}

bool NavMeshAgent::pathPending() const {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid()) return m->crowd()->pathPending(agent_);
    // A stored destination counts as a path still to come, while hasPath and hasArrived stay
    // false.
    return pending_.has_value();
}

bool NavMeshAgent::hasArrived() const {
    NavModule* m = module();
    return m && m->crowd() && agent_.valid() && m->crowd()->hasArrived(agent_);
}

Vec3 NavMeshAgent::velocity() const {
    NavModule* m = module();
    return m && m->crowd() && agent_.valid() ? m->crowd()->velocity(agent_) : Vec3(0.0f);
}

Vec3 NavMeshAgent::desiredVelocity() const {
    NavModule* m = module();
    return m && m->crowd() && agent_.valid() ? m->crowd()->desiredVelocity(agent_) : Vec3(0.0f);
}

std::optional<Vec3> NavMeshAgent::destination() const {
    NavModule* m = module();
    if (m && m->crowd() && agent_.valid()) return m->crowd()->destination(agent_);
    return pending_;
}

void NavMeshAgent::describe(Describe<NavMeshAgent>& d) {
    // angularSpeed and baseOffset are described here but absent from params(), as they concern the
    // object and not the crowd's agent.
    d.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("separationWeight", &NavMeshAgent::separationWeight)
        .field("avoidanceQuality", &NavMeshAgent::avoidanceQuality);
    d.op("Stop", &NavMeshAgent::stop).op("Resume", &NavMeshAgent::resume);
}

}  // namespace engine
