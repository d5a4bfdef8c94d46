#include "game/mission/SwitchObjects.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

void SwitchObjects::Switch() {
    // A container sends its activate functions again each time an unlocked lock is used; the room
    // changes once, so a later use cannot bring back a marker's successor or relight a lamp a level
    // turned on again since.
    if (switched_) return;
    switched_ = true;
    for (auto& r : turnOff)
        if (engine::Object* o = r.get()) o->setActive(false);
    for (auto& r : turnOn)
        if (engine::Object* o = r.get()) o->setActive(true);
    for (auto& r : remove)
        if (engine::Object* o = r.get(); o && !o->destroying()) world().destroy(o);
    engine::log::info("{}: switched", object().path());
}

}  // namespace game
