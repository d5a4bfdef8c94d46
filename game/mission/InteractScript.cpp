/*
 * Decides what the player is offered on stepping into a zone, and passes the zone's objects to the
 * PickUpItems on the shared interact button. PickUpItems writes back into this state when pressed:
 * a key sets isKey on the door's zone, and an opened door sets isDoorOpened, which ends the
 * offers.
 */
#include "game/mission/InteractScript.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/mission/PickUpItems.h"
#include "game/mission/ScriptManager.h"

namespace game {

int InteractScript::level() const {
    engine::Object* gm = Gm.get();
    ScriptManager* mgr = gm ? gm->getComponent<ScriptManager>() : nullptr;
    // Without a manager the result is 0, so triggerEnter() takes the path of the levels other than
    // 1.
    return mgr ? mgr->level : 0;
}

PickUpItems* InteractScript::offer() {
    engine::Object* button = btnInteract.get();
    if (!button) return nullptr;
    button->setActive(true);
    auto* pick = button->getComponent<PickUpItems>();
    // The button is shared between zones, so its target must be set again on each offer.
    if (pick) pick->objectToPick = objectToInteract;
    return pick;
}

void InteractScript::triggerEnter(engine::Component& other) {
    if (!other.object().compareTag("Player") || isDoorOpened) return;
    if (!btnInteract) return;
    if (!isDoor) {
        PickUpItems* pick = offer();
        if (pick && lockedDoor) pick->door = lockedDoor;
        if (pick && objectToActive) pick->objectToActive = objectToActive;
        engine::log::info("{}: the interact button is offered", object().path());
        return;
    }
    // Outside level 1 the lock state isn't consulted: the door's button is offered straight away.
    if (level() != 1) {
        offer();
        return;
    }
    if (!isDoorLocked) {
        PickUpItems* pick = offer();
        if (pick && objectToTakeOut) pick->objectToGetOut = objectToTakeOut;
    } else if (!isKey) {
        start(SetDescription());
    } else {
        engine::log::info("{}: the door's key has been taken", object().path());
        offer();
    }
}

void InteractScript::triggerExit(engine::Component& other) {
    if (!other.object().compareTag("Player")) return;
    if (engine::Object* button = btnInteract.get()) button->setActive(false);
}

engine::Routine InteractScript::SetDescription() {
    engine::log::info("{}: {}", object().path(), kLockedDoorMessage);
    if (engine::Object* box = desc.get()) {
        box->setActive(true);
        if (auto* text = box->getComponentInChildren<engine::Text>(true)) text->text = kLockedDoorMessage;
    }
    co_await engine::wait(kMessageSeconds);
    // The box is resolved again because it may have been destroyed during the wait.
    if (engine::Object* box = desc.get()) box->setActive(false);
}

}  // namespace game
