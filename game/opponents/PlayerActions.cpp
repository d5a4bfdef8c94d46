/*
 * Throws one object and sends a guard after it. ThrowCan sets a one-way flag, triggers the swing
 * animation and starts a timed routine. When the wait ends, Throw detaches the object, hands it to
 * physics with a single push along this object's forward direction, makes it the guard's errand
 * and hides the button.
 */
#include "game/opponents/PlayerActions.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/opponents/Errands.h"
#include "game/opponents/FightingScript.h"

namespace game {

using namespace engine;

void PlayerActions::describe(Describe<PlayerActions>& d) {
    d.field("actionObject", &PlayerActions::actionObject)
        .field("affectiveObject", &PlayerActions::affectiveObject)
        .field("btnAction", &PlayerActions::btnAction)
        .field("force", &PlayerActions::force)
        .field("animName", &PlayerActions::animName);
    d.op("ThrowCan", &PlayerActions::ThrowCan);
}

void PlayerActions::create() { anim = object().getComponent<Animator>(); }

void PlayerActions::ThrowCan() {
    // The button hides only when the can leaves the hand; a second press during the swing would
    // throw the same can twice.
    if (thrown_) return;
    // Checked before thrown_ is set, so a press with nothing to throw does not use up the one
    // throw.
    if (!actionObject) {
        log::warn("{}: nothing to throw (actionObject is empty)", object().path());
        return;
    }
    thrown_ = true;
    if (Animator* a = anim.get(); a && !animName.empty()) a->setTrigger(animName);
    start(WaitBeforeTrigger());
}

Routine PlayerActions::WaitBeforeTrigger() {
    co_await wait(kSwing);
    Throw();
}

void PlayerActions::Throw() {
    // Read again because the can may have been destroyed during the swing; in that case no guard
    // is sent either.
    Object* can = actionObject.get();
    if (!can) return;
    can->setParent(nullptr, true);
    if (auto* box = can->getComponent<BoxCollider>()) {
        box->isTrigger = false;
        box->setEnabled(true);
    }
    if (auto* body = can->getComponent<Rigidbody>()) {
        // This has to precede the push, because a kinematic body does not respond to forces. At
        // the default force of 20, a body of mass 2 gains 10 units of speed.
        body->isKinematic = false;
        body->useGravity = true;
        body->addForce(object().forward() * force, ForceMode::Impulse);
    } else {
        log::warn("{}: the can {} has no Rigidbody; it stays in the air", object().path(), can->path());
    }
    auto* guard = affectiveObject ? affectiveObject->getComponent<FightingScript>() : nullptr;
    if (guard) sendOnErrand(*guard, *can);
    else log::warn("{}: nobody hears the can (affectiveObject has no FightingScript)", object().path());
    log::info("{}: threw {}", object().path(), can->name());
    if (Object* b = btnAction.get()) b->setActive(false);
}

}  // namespace game
