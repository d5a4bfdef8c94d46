/*
 * Turns the player's entry into a guard's zone into an attack, at once or after a warning. With
 * canPoint on, entering pauses the patrol, sets the pointing pose and starts a timed routine;
 * leaving in time cancels the routine, resumes the patrol and puts the pose back. If the wait runs
 * out, the routine stops the patrol and raises the guard's startAttack, after which both trigger
 * handlers return early.
 */
#include "game/opponents/PlayerTriggerNearBy.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/packages/PatrolPath.h"
#include "game/opponents/FightingScript.h"

namespace game {

using namespace engine;

void PlayerTriggerNearBy::describe(Describe<PlayerTriggerNearBy>& d) { d.field("canPoint", &PlayerTriggerNearBy::canPoint); }

void PlayerTriggerNearBy::create() {
    Object* guard = object().parent();
    eController = guard ? guard->getComponent<FightingScript>() : nullptr;
    // A zone that is not under a guard could only ever point nobody at the player.
    if (!eController) log::warn("{}: a warning zone must be a child of a guard with a FightingScript; it warns nobody", object().path());
}

void PlayerTriggerNearBy::setPointing(bool on) {
    FightingScript* guard = eController.get();
    if (!guard) return;
    auto* a = guard->object().getComponent<Animator>();
    if (!a) return;
    // The guard's own pose and point_out are kept opposite, so that one gives way to the other; a
    // guard with an empty animName only has point_out switched.
    if (!guard->animName.empty()) a->setBool(guard->animName, !on);
    a->setBool("point_out", on);
}

void PlayerTriggerNearBy::triggerEnter(Component& other) {
    FightingScript* guard = eController.get();
    // A fallen guard keeps its zone (the ragdoll leaves it a trigger) but points at nobody.
    if (!guard || !other.object().compareTag("Player") || guard->startAttack || guard->die) return;
    log::info("{}: the player walked into {}'s warning zone", object().path(), guard->object().name());
    PatrolPath* patrol = guard->splineObj.get();
    if (canPoint) {
        if (patrol) patrol->Pause(kPatrolPause);
        setPointing(true);
        // A second entry without an exit between, as from another collider tagged Player, restarts
        // the full 6 s instead of leaving two countdowns running.
        stop(warningRoutine);
        warningRoutine = start(WaitBeforeAttack());
    } else {
        if (patrol) patrol->Stop();
        guard->startAttack = true;
    }
}

Routine PlayerTriggerNearBy::WaitBeforeAttack() {
    co_await wait(kWarning);
    FightingScript* guard = eController.get();
    if (!guard) co_return;
    if (PatrolPath* patrol = guard->splineObj.get()) patrol->Stop();
    // Only point_out is cleared; the pose named by animName stays off, as setPointing left it.
    if (auto* a = guard->object().getComponent<Animator>()) a->setBool("point_out", false);
    guard->startAttack = true;
}

void PlayerTriggerNearBy::triggerExit(Component& other) {
    FightingScript* guard = eController.get();
    if (!guard || !other.object().compareTag("Player") || guard->startAttack || !canPoint) return;
    stop(warningRoutine);
    if (PatrolPath* patrol = guard->splineObj.get()) patrol->Resume();
    setPointing(false);
}

}  // namespace game
