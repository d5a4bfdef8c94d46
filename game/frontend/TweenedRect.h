#pragma once
// Lets the transform movers (position tweens, legacy clips) slide a UI element: each frame, after
// they have moved the object, its local x and y become the rect's anchored position. The object's
// position in data is therefore where the element starts.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class TweenedRect : public engine::Behaviour {
public:
    void create() override { lateFrame(); }
    void lateFrame() override;
    static void describe(engine::Describe<TweenedRect>&) {}
};

}  // namespace game
