#pragma once
// Which pairs of layers make contact. Symmetric; every pair starts on.
#include "engine/physics/PhysicsTypes.h"

#include <array>
#include <bit>
#include <cstdint>

namespace engine {

class LayerMatrix {
public:
    LayerMatrix() { rows_.fill(kAllLayers); }

    // Out-of-range layers are ignored: they come from data and must not corrupt the table.
    void set(int a, int b, bool collide) {
        if (!valid(a) || !valid(b)) return;
        if (collide) {
            rows_[a] |= layerBit(b);
            rows_[b] |= layerBit(a);
        } else {
            rows_[a] &= ~layerBit(b);
            rows_[b] &= ~layerBit(a);
        }
    }
    bool get(int a, int b) const { return valid(a) && valid(b) && (rows_[a] & layerBit(b)) != 0; }

    // Whether any layer of set `a` makes contact with any layer of set `b` (sets as layer masks).
    bool any(uint32_t a, uint32_t b) const {
        // Asked for every pair of volumes that come near each other in every step: visit only the
        // layers that are set (most colliders sit on one).
        uint32_t reach = 0;
        for (; a != 0; a &= a - 1) reach |= rows_[static_cast<size_t>(std::countr_zero(a))];
        return (reach & b) != 0;
    }

private:
    static bool valid(int l) { return l >= 0 && l < kLayerCount; }
    std::array<uint32_t, kLayerCount> rows_{};
};

}  // namespace engine
