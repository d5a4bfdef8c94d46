/*
 * Hands out slots for live targets and takes them back on destruction, so copies of an old handle
 * read as empty.
 */
#include "engine/core/Handle.h"

namespace engine {

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

Handle HandleTable::add(Referable* target) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].target = target;
    return {index, slots_[index].generation};
}

void HandleTable::remove(Handle h) {
    if (h.generation == 0 || h.index >= slots_.size()) return;
    Slot& s = slots_[h.index];
    if (s.generation != h.generation) return;
    s.target = nullptr;
    // The bump makes old copies stale; a wrap skips 0, which means an empty handle.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
}

}  // namespace engine
