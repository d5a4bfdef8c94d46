#pragma once
// Walks its object round a list of waypoints: scene objects (`waypoints`) or fixed points
// (`points`, used when no waypoint object is given). With a NavMeshAgent on the object the agent
// does the walking (at this path's speed); without one the object moves in straight lines and
// faces where it goes. Pause(seconds) halts it for that long (0 or less: until Resume), Resume
// walks on, Stop ends the patrol for good.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace engine {

class NavMeshAgent;

class PatrolPath : public Behaviour {
public:
    std::vector<Ref<Object>> waypoints;
    std::vector<Vec3> points;
    float speed = 2.0f;           // m/s
    bool loop = true;             // after the last waypoint, back to the first; otherwise it ends there
    float arriveDistance = 0.2f;  // metres (horizontal) at which a waypoint counts as reached

    static void describe(Describe<PatrolPath>& d) {
        d.field("waypoints", &PatrolPath::waypoints)
            .field("points", &PatrolPath::points)
            .field("speed", &PatrolPath::speed)
            .field("loop", &PatrolPath::loop)
            .field("arriveDistance", &PatrolPath::arriveDistance);
        d.op("Pause", &PatrolPath::Pause).op("Resume", &PatrolPath::Resume).op("Stop", &PatrolPath::Stop);
    }

    void Pause(float seconds);
    void Resume();
    void Stop();

    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool finished() const { return finished_; }
    int currentIndex() const { return index_; }
    int waypointCount() const;
    // Where waypoint i stands now; false when it is gone (a destroyed object is skipped).
    bool waypoint(int i, Vec3& out) const;

    void create() override;
    void frame() override;

protected:
    void onDisable() override;

private:
    NavMeshAgent* agent() const;
    void advance();
    // Hands the agent back the speed it had before the patrol set its own.
    void giveBackAgentSpeed();
    int index_ = 0;
    bool paused_ = false;
    float pauseLeft_ = 0;  // seconds; 0 with paused_ = until Resume
    bool stopped_ = false;
    bool finished_ = false;
    bool sent_ = false;    // the agent has been sent to the current waypoint
    Vec3 sentTo_{0.0f};
    float agentOwnSpeed_ = -1;  // below 0: the patrol has not changed the agent's speed
};

}  // namespace engine
