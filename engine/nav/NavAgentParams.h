#pragma once
// What an agent is, as the crowd sees it. Metres, seconds, metres per second.
#include <cstdint>

namespace engine {

// Steering passes, as bit flags; all on by default.
enum NavUpdateFlag : std::uint8_t {
    kNavAnticipateTurns = 1,      // start turning before reaching a corner
    kNavObstacleAvoidance = 2,    // steer around other agents
    kNavSeparation = 4,           // keep apart from neighbours (weighted by separationWeight)
    kNavOptimizeVisibility = 8,   // straighten the path along what the agent can see
    kNavOptimizeTopology = 16,    // re-search the path corridor now and then
    kNavAllUpdateFlags = 31,
};

// Obstacle avoidance presets set up by every NavCrowd, cheapest first.
enum NavAvoidanceQuality : std::uint8_t {
    kNavAvoidanceLow = 0,
    kNavAvoidanceMedium = 1,
    kNavAvoidanceGood = 2,
    kNavAvoidanceHigh = 3,
};

struct NavAgentParams {
    float radius = 0.35f;
    float height = 1.8f;
    float maxSpeed = 3.5f;           // m/s
    float maxAcceleration = 8.0f;    // m/s^2
    float separationWeight = 2.0f;   // how hard neighbours push apart; 0 = not at all
    float collisionQueryRange = 0;   // metres; 0 = 12 radii (5 in a packed crowd, see NavCrowd.cpp)
    float pathOptimizationRange = 0; // metres; 0 = 30 radii
    std::uint8_t updateFlags = kNavAllUpdateFlags;
    std::uint8_t obstacleAvoidanceType = kNavAvoidanceHigh;
    // Within this distance (metres, along the path) of its destination the agent counts as arrived
    // and halts. 0 still allows a couple of centimetres, or the last approach would never end.
    float stoppingDistance = 0;
};

}  // namespace engine
