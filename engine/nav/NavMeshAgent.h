#pragma once
// A character that walks the scene's navigation mesh. While live it is one agent of the scene's
// crowd and its object follows the agent (position plus baseOffset, turning toward its velocity at
// angularSpeed); disabled, it leaves the crowd and leaves its object alone. Moving the object by
// hand places the agent there (a warp). Size and speed fields changed at run time apply at the
// next navigation update.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavAgentParams.h"

#include <optional>

namespace engine {

class NavModule;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;            // m/s
    float acceleration = 8.0f;     // m/s^2
    float angularSpeed = 120.0f;   // degrees per second the object turns toward its velocity
    float stoppingDistance = 0.0f; // metres along the path
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;       // height of the object above the agent's point on the mesh
    float separationWeight = 2.0f; // how hard neighbours push apart
    int avoidanceQuality = 3;      // 0 low .. 3 high

    static void describe(Describe<NavMeshAgent>& d);

    // Walks to the mesh point nearest `target`, or the nearest one it can reach. Before the agent is
    // on a mesh (the scene is still starting) the destination is kept and walked to once it is.
    // False when there is no mesh near the target (the agent keeps what it was doing).
    bool setDestination(const Vec3& target);
    void stop();    // halts on the spot, keeps the destination
    void resume();  // walks on to it
    bool isStopped() const;
    // Moves the agent and its object to the mesh point nearest `position` at once.
    bool warp(const Vec3& position);

    float remainingDistance() const;  // metres; infinity when it has no destination
    bool hasPath() const;
    bool pathPending() const;
    bool hasArrived() const;
    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    std::optional<Vec3> destination() const;
    bool isOnNavMesh() const { return agent_.valid(); }

    NavAgentParams params() const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavModule;
    NavModule* module() const;
    NavAgentId agent_{};
    NavAgentParams applied_{};
    std::optional<Vec3> pending_;  // destination asked for before the agent was on a mesh
    bool pendingStop_ = false;
    bool reported_ = false;        // the "no mesh" line is written once per agent
    bool registered_ = false;
    Vec3 lastWritten_{0.0f};
};

}  // namespace engine
