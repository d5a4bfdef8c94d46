/*
 * Finds which trigger overlaps began and ended by comparing the latest pairs with those kept in
 * active_ from the update before. The differences and the binary search need active_ sorted and
 * free of duplicates.
 */
#include "engine/physics/TriggerTracker.h"

#include <algorithm>
#include <iterator>

namespace engine {

void TriggerTracker::update(std::vector<Pair> current, std::vector<Pair>& entered, std::vector<Pair>& exited) {
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    entered.clear();
    exited.clear();
    // With active_ {(1,2), (1,3)} and current {(1,3), (4,2)}, entered gets (4,2) and exited gets
    // (1,2). active_ may be replaced only after both differences are taken.
    std::set_difference(current.begin(), current.end(), active_.begin(), active_.end(), std::back_inserter(entered));
    std::set_difference(active_.begin(), active_.end(), current.begin(), current.end(), std::back_inserter(exited));
    active_ = std::move(current);
}

// Erasing keeps the remaining pairs in order. A forgotten pair that still overlaps at the next
// update is reported as entered again.
void TriggerTracker::forget(uint32_t collider) {
    std::erase_if(active_, [collider](const Pair& p) { return p.first == collider || p.second == collider; });
}

bool TriggerTracker::overlapping(uint32_t trigger, uint32_t other) const {
    return std::binary_search(active_.begin(), active_.end(), Pair{trigger, other});
}

}  // namespace engine
