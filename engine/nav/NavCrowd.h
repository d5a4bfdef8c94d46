#pragma once
// Agents walking a NavMesh together (DetourCrowd): path following, steering around each other and
// arrival. One update per physics step. Units: metres, seconds, metres per second. The NavMesh
// must outlive the crowd.
//
// Destinations behave the way the enemies use them: setDestination remembers the point and walks
// there; stop halts the agent on the spot but keeps the destination; resume walks on to it; a
// destination set while stopped is remembered and walked to on resume.
//
// Agents sent to one place (chasers re-aimed at a player every frame) queue up instead of piling onto
// it: one that presses against a halted neighbour between it and the goal, a neighbour whose own
// destination is the same place, and makes no headway for a moment, halts where it stands and counts
// as arrived (it has got as close as it will). A halted agent stands its ground: walkers do not
// shove it along. Re-aimed at about the same point it stays; it walks
// on when the goal moves away or the way ahead clears.
#include "engine/core/Math.h"
#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavAgentParams.h"
#include "engine/nav/NavMesh.h"

#include <optional>
#include <vector>

class dtCrowd;
struct dtCrowdAgent;

namespace engine {

class NavCrowd {
public:
    // maxAgentRadius: the largest radius any agent will have (the crowd's neighbour grid is sized by it).
    NavCrowd(const NavMesh& mesh, int maxAgents, float maxAgentRadius = 1.0f);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Puts an agent on the mesh point nearest `position`. Returns an invalid id when the crowd is
    // full or no mesh lies within searchExtents() of the position.
    NavAgentId addAgent(const Vec3& position, const NavAgentParams& params = {});
    void removeAgent(NavAgentId id);
    bool contains(NavAgentId id) const;
    void setParams(NavAgentId id, const NavAgentParams& params);
    const NavAgentParams* params(NavAgentId id) const;

    // Walks to the mesh point nearest `target` (within searchExtents()); when that point lies on an
    // island the agent cannot reach, it walks to the reachable point closest to it. False when no
    // mesh lies near the target or the id is gone; the agent then keeps what it was doing.
    bool setDestination(NavAgentId id, const Vec3& target);
    // Halts on the spot and drops the path; the destination is kept for resume.
    void stop(NavAgentId id);
    // Walks on to the last destination. False when there is none (or the id is gone).
    bool resume(NavAgentId id);
    // Moves the agent to the mesh point nearest `position` at once, with no velocity; an agent under
    // way plans again from there. False when no mesh lies near the position.
    bool warp(NavAgentId id, const Vec3& position);

    void update(float dt);

    // The mesh's doors opened or shut: every agent with a destination plans again for the point it
    // was last sent to (a halted one too: a way may have opened to where it could not go).
    void replan();

    Vec3 position(NavAgentId id) const;        // on the mesh surface
    Vec3 velocity(NavAgentId id) const;        // m/s, what it moved with in the last update
    Vec3 desiredVelocity(NavAgentId id) const; // m/s, where the path wants it to go (face this)
    std::optional<Vec3> destination(NavAgentId id) const;  // the snapped point it walks (or would walk) to
    // Metres left along the path; straight-line while a path is still being planned or when stopped.
    float remainingDistance(NavAgentId id) const;
    bool hasPath(NavAgentId id) const;
    bool pathPending(NavAgentId id) const;
    bool isStopped(NavAgentId id) const;  // by stop(), until resume() or a new destination is walked
    bool hasArrived(NavAgentId id) const; // reached its destination within stopping distance
    bool isOnMesh(NavAgentId id) const;

    // Half-size (metres) of the box searched around destinations and placements.
    Vec3 searchExtents() const { return searchExtents_; }
    void setSearchExtents(const Vec3& halfExtents) { searchExtents_ = halfExtents; }

    int maxAgents() const { return static_cast<int>(slots_.size()); }
    const NavMesh& mesh() const { return mesh_; }

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool used = false;
        bool hasDestination = false;
        bool stopped = false;
        bool arrived = false;
        bool heldBack = false;   // arrived by queueing behind the crowd at its goal
        bool packed = false;     // looks for neighbours in the narrow square
        float blockedFor = 0;    // seconds pressed against that crowd without headway
        Vec3 heldAt{};           // the destination it was walking to when it queued up
        Vec3 destination{};
        Vec3 requested{};        // the point it was sent to, before snapping to what it can reach
        unsigned int destinationPoly = 0;
        NavAgentParams params;
    };

    const dtCrowdAgent* agent(NavAgentId id) const;
    dtCrowdAgent* editableAgent(NavAgentId id);
    Slot* slot(NavAgentId id);
    const Slot* slot(NavAgentId id) const;
    bool snap(const Vec3& point, Vec3& onMesh, unsigned int& poly) const;
    bool request(int index, Slot& s);
    void halt(int index);
    float pathDistance(const dtCrowdAgent& ag) const;
    // How many halted neighbours going to the same place stand against it on its way to the goal.
    int queuedBehind(int index, float reach) const;

    struct Pin {
        int index;
        unsigned int poly;
        Vec3 position;
    };

    const NavMesh& mesh_;
    dtCrowd* crowd_;
    std::vector<Pin> pinned_;  // scratch for update
    std::vector<Slot> slots_;
    Vec3 searchExtents_;
};

}  // namespace engine
