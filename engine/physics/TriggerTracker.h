#pragma once
// Turns the set of trigger overlaps seen after each step into enter and exit events, once each.
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class TriggerTracker {
public:
    using Pair = std::pair<uint32_t, uint32_t>;  // (trigger collider, other collider)

    // `current` holds this step's overlaps in any order, duplicates allowed. Fills the pairs that
    // began and ended since the last update, each sorted.
    void update(std::vector<Pair> current, std::vector<Pair>& entered, std::vector<Pair>& exited);
    // Ends every pair the collider is part of without reporting it (removal, disabling).
    void forget(uint32_t collider);
    bool overlapping(uint32_t trigger, uint32_t other) const;
    const std::vector<Pair>& active() const { return active_; }

private:
    std::vector<Pair> active_;  // sorted, unique
};

}  // namespace engine
