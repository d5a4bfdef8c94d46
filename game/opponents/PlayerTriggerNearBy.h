#pragma once
// The warning zone round one guard (a trigger child of the guard). A player stepping in is pointed
// at and attacked 6 s later unless they step out first; with canPoint off the guard goes for them at
// once. It does not look at crouching: sneaking into the zone still gets the player warned.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class FightingScript;

class PlayerTriggerNearBy : public engine::Behaviour {
public:
    static constexpr float kPatrolPause = 5.0f;
    static constexpr float kWarning = 6.0f;

    bool canPoint = true;

private:
    engine::Ref<FightingScript> eController;
    engine::RoutineHandle warningRoutine;

public:
    static void describe(engine::Describe<PlayerTriggerNearBy>& d);

    void create() override;
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;

    bool warning() const { return running(warningRoutine); }

private:
    engine::Routine WaitBeforeAttack();
    void setPointing(bool on);
};

}  // namespace game
