#pragma once
// The takedown button. The zone the player stands in fills its fields; the press plays the tackle,
// and 5 s later the enemy is killed (or left downed), what it kept shut is opened, the listed guards
// come to look at the body and the zone is gone.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace game {

class TakeDownTrigger;

class TakeDownAttack : public engine::Behaviour {
public:
    static constexpr float kTackleTime = 5.0f;
    static constexpr float kFallTime = 3.0f;

    engine::Ref<engine::Object> objectToOpen;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> police;
    engine::Ref<engine::Object> nearPos;
    engine::Ref<TakeDownTrigger> triggerObject;
    bool canDie = true;
    std::vector<engine::Ref<engine::Object>> objectsToGather;

    static void describe(engine::Describe<TakeDownAttack>& d);

    void TackleAttack();
    void GatherAround(engine::Object& point);

private:
    // Runs on the zone, not on this button: the button is part of the HUD, which a dialogue or a
    // cutscene hides, and hiding it would cancel the tackle half way with the enemy never falling.
    static engine::Routine WaitForKilled(engine::Ref<engine::Object> enemy, engine::Ref<TakeDownTrigger> zone,
                                         bool lethal, engine::Ref<engine::Object> toOpen,
                                         std::vector<engine::Ref<engine::Object>> gather);
};

}  // namespace game
