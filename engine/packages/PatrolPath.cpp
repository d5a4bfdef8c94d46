/*
 * Moves the object toward waypoint index_ each frame and calls advance() on arrival, which picks
 * the next index or ends the patrol. With an active agent, frame() lends it the patrol speed,
 * sends it to the target and watches for arrival; without one it shifts the position itself.
 * Pause() and Stop() halt the agent and return its own speed, which frame() borrows again once
 * walking goes on.
 */
#include "engine/packages/PatrolPath.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"

#include <cmath>

namespace engine {

namespace {
float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

int PatrolPath::waypointCount() const {
    return static_cast<int>(waypoints.empty() ? points.size() : waypoints.size());
}

bool PatrolPath::waypoint(int i, Vec3& out) const {
    if (i < 0 || i >= waypointCount()) return false;
    if (waypoints.empty()) {
        out = points[static_cast<size_t>(i)];
        return true;
    }
    const Object* o = waypoints[static_cast<size_t>(i)].get();
    if (!o) return false;
    out = o->position();
    return true;
}

NavMeshAgent* PatrolPath::agent() const {
    auto* a = object().getComponent<NavMeshAgent>();
    return a && a->isActiveAndEnabled() ? a : nullptr;
}

void PatrolPath::create() {
    index_ = 0;
    sent_ = false;
}

void PatrolPath::onDisable() { sent_ = false; }

void PatrolPath::giveBackAgentSpeed() {
    if (agentOwnSpeed_ < 0) return;
    if (auto* a = agent()) a->speed = agentOwnSpeed_;
    agentOwnSpeed_ = -1;
}

// Whoever moves the agent while the patrol is halted (a chase, an errand) does so at the agent's own
// speed, not at the patrol's stroll.
void PatrolPath::Pause(float seconds) {
    if (stopped_) return;
    paused_ = true;
    pauseLeft_ = seconds > 0 ? seconds : 0;
    if (auto* a = agent()) a->stop();
    giveBackAgentSpeed();
}

void PatrolPath::Resume() {
    if (stopped_ || !paused_) return;
    paused_ = false;
    pauseLeft_ = 0;
    if (auto* a = agent()) a->resume();
}

void PatrolPath::Stop() {
    stopped_ = true;
    paused_ = false;
    if (auto* a = agent()) a->stop();
    giveBackAgentSpeed();
}

void PatrolPath::advance() {
    sent_ = false;
    ++index_;
    if (index_ < waypointCount()) return;
    if (loop) {
        index_ = 0;
    } else {
        // Staying on the last waypoint keeps currentIndex() in range after the end.
        index_ = waypointCount() - 1;
        finished_ = true;
    }
}

void PatrolPath::frame() {
    if (stopped_ || finished_ || waypointCount() == 0) return;
    const float dt = time().deltaTime();
    if (paused_) {
        if (pauseLeft_ <= 0) return;  // until Resume
        pauseLeft_ -= dt;
        if (pauseLeft_ > 0) return;
        Resume();
    }
    Vec3 target;
    int skipped = 0;
    while (!waypoint(index_, target)) {  // a waypoint that is gone is passed over
        advance();
        // With three looped waypoints all gone, the fourth miss makes skipped 4 and leaves the
        // frame; without this count the loop would never end.
        if (finished_ || ++skipped > waypointCount()) return;
    }
    Object& o = object();
    if (NavMeshAgent* a = agent()) {
        // Saved only while below 0; saving every frame would record the patrol's speed as the
        // agent's own.
        if (agentOwnSpeed_ < 0) agentOwnSpeed_ = a->speed;
        a->speed = speed;
        // A waypoint object that moves changes target, so the agent is sent again. The return
        // leaves the arrival test to a later frame.
        if (!sent_ || target != sentTo_) {
            a->setDestination(target);
            sent_ = true;
            sentTo_ = target;
            return;
        }
        // With arriveDistance 0.2 and stoppingDistance 0.5, reach is 0.5.
        const float reach = std::max(arriveDistance, a->stoppingDistance);
        if (a->hasArrived() || (!a->pathPending() && flatDistance(o.position(), target) <= reach)) advance();
        return;
    }
    const Vec3 pos = o.position();
    const Vec3 delta = target - pos;
    const float dist = glm::length(delta);
    const float step = speed * dt;
    // A step that covers the rest lands exactly on the target instead of overshooting, and keeps a
    // zero dist out of the division below.
    if (dist <= step || dist <= 1e-5f) {
        o.setPosition(target);
        advance();
        return;
    }
    o.setPosition(pos + delta * (step / dist));
    // A purely vertical move has no horizontal direction to face, so the old facing stays.
    if (std::hypot(delta.x, delta.z) > 1e-4f) o.setForward({delta.x, 0, delta.z});
}

}  // namespace engine
