#pragma once
// Fires a named trigger on the object's animator; spawners use it to put copies in a pose.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace game {

class ChangeAnimationState : public engine::Behaviour {
public:
    void ChangeTrigger(std::string triggerName);

    static void describe(engine::Describe<ChangeAnimationState>& d) {
        d.op("ChangeTrigger", &ChangeAnimationState::ChangeTrigger);
    }
};

}  // namespace game
