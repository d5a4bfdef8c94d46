#pragma once
// Handle to an agent in a NavCrowd: slot index plus the slot's generation, so a handle kept after
// its agent was removed reads as gone even when a new agent has taken the slot.
#include <cstdint>

namespace engine {

struct NavAgentId {
    int index = -1;
    std::uint32_t generation = 0;
    bool valid() const { return index >= 0; }
    friend bool operator==(const NavAgentId&, const NavAgentId&) = default;
};

}  // namespace engine
