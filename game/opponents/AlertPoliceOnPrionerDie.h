#pragma once
// On level 4 the death of a marked enemy sends a policeman after the player, and may start a
// scripted scene a little later (the screen fades first).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class AlertPoliceOnPrionerDie : public engine::Behaviour {
public:
    static constexpr float kBeforeFade = 9.0f;
    static constexpr float kFadeToScene = 2.0f;

    engine::Ref<engine::Object> police;
    engine::Ref<engine::Object> player;
    engine::Ref<engine::Object> cutSceneObj;
    engine::Ref<engine::Object> GM;
    bool canStart = false;

    static void describe(engine::Describe<AlertPoliceOnPrionerDie>& d);

    void AlertPolice();

private:
    engine::Routine CutSceneStarts();
};

}  // namespace game
