/*
 * Sends one guard after the player and, if canStart is set, starts a scene through a timed
 * routine. FightingScript::Die triggers it with the message AlertPolice when the level is 4,
 * before that enemy's own fighting component is disabled.
 */
#include "game/opponents/AlertPoliceOnPrionerDie.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/mission/ScriptManager.h"
#include "game/opponents/Errands.h"
#include "game/opponents/FightingScript.h"

namespace game {

using namespace engine;

void AlertPoliceOnPrionerDie::describe(Describe<AlertPoliceOnPrionerDie>& d) {
    d.field("police", &AlertPoliceOnPrionerDie::police)
        .field("player", &AlertPoliceOnPrionerDie::player)
        .field("cutSceneObj", &AlertPoliceOnPrionerDie::cutSceneObj)
        .field("GM", &AlertPoliceOnPrionerDie::GM)
        .field("canStart", &AlertPoliceOnPrionerDie::canStart);
    d.op("AlertPolice", &AlertPoliceOnPrionerDie::AlertPolice);
}

void AlertPoliceOnPrionerDie::AlertPolice() {
    Object* target = player.get();
    // A player set on this component wins; the level manager's player is only the fallback.
    if (!target)
        if (Object* gm = GM.get())
            if (auto* sm = gm->getComponent<ScriptManager>()) target = sm->player.get();
    auto* cop = police ? police->getComponent<FightingScript>() : nullptr;
    if (cop && target) sendOnErrand(*cop, *target);
    else log::warn("{}: the alert reaches nobody (no policeman with a FightingScript, or no player)", object().path());
    // Does not depend on the guard: the scene starts even when the alert reached nobody.
    if (canStart) {
        log::info("{}: the alert starts the scene {}", object().path(), cutSceneObj ? cutSceneObj->path() : std::string("(none)"));
        start(CutSceneStarts());
    }
}

// Counted from the alert, the fade comes at 9 s and the scene object turns on at 9 + 2 = 11 s.
// Each reference is read after its wait, and an empty one skips only its own step.
Routine AlertPoliceOnPrionerDie::CutSceneStarts() {
    co_await wait(kBeforeFade);
    if (Object* gm = GM.get())
        if (auto* sm = gm->getComponent<ScriptManager>()) sm->DoFade();
    co_await wait(kFadeToScene);
    if (Object* o = cutSceneObj.get()) o->setActive(true);
}

}  // namespace game
