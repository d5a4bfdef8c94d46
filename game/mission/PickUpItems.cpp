/*
 * Carries out a press of the interact button by branching on the target's tag, then hides the
 * button after a delay. The results are mostly flags that other components read: InteractScript's
 * isKey and isDoorOpened, and RotateObject's canRotate.
 */
#include "game/mission/PickUpItems.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/mission/InteractScript.h"
#include "game/mission/RotateObject.h"

namespace game {

void PickUpItems::create() { myAudio = object().getComponent<engine::AudioSource>(); }

void PickUpItems::Pick() {
    if (engine::Object* target = objectToPick.get()) {
        if (target->compareTag("Key")) {
            target->setActive(false);
            if (engine::Object* d = door.get())
                if (auto* zone = d->getComponent<InteractScript>()) zone->isKey = true;
            if (engine::Object* o = objectToActive.get()) o->setActive(true);
        } else if (target->compareTag("Door")) {
            engine::log::info("{}: door opened", target->path());
            if (auto* swing = target->getComponent<RotateObject>()) swing->canRotate = true;
            if (auto* zone = target->getComponent<InteractScript>()) zone->isDoorOpened = true;
        } else if (target->compareTag("Alarm")) {
            // The alarm lives with the guards it calls; by name, so a level without one just stays quiet.
            target->sendMessage("ToggleAlarm", true);
        } else if (target->compareTag("switch")) {
            world().env().ambientLight = engine::Color{0, 0, 0, 1};
        }
    }
    // Started outside the target test, so the button hides after kHideAfter seconds even when
    // nothing was picked.
    start(Wait());
}

engine::Routine PickUpItems::Wait() {
    co_await engine::wait(kHideAfter);
    object().setActive(false);
}

}  // namespace game
