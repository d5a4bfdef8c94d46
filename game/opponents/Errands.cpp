/*
 * Puts guards on errands by setting fields that FightingScript::frame acts on later; a guard
 * already fighting the player puts the fight first.
 */
#include "game/opponents/Errands.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/packages/PatrolPath.h"
#include "game/opponents/FightingScript.h"

namespace game {

// Both fields are needed: frame walks to otherTarget only while the flag is true, and clears it
// within 1 m.
void sendOnErrand(FightingScript& guard, engine::Object& target) {
    guard.otherTarget = &target;
    guard.canReachToOtherTarget = true;
}

void gatherAround(const std::vector<engine::Ref<engine::Object>>& guards, engine::Object& point, const engine::Object& who) {
    for (size_t i = 0; i < guards.size(); ++i) {
        engine::Object* g = guards[i].get();
        auto* fighter = g ? g->getComponent<FightingScript>() : nullptr;
        if (!fighter) {
            engine::log::warn("{}: guard {} of the list is {}; nobody goes from there", who.path(), i,
                              g ? "\"" + g->path() + "\", which has no FightingScript" : "empty");
            continue;
        }
        // A guard without a patrol path is sent all the same.
        if (engine::PatrolPath* patrol = fighter->splineObj.get()) patrol->Stop();
        sendOnErrand(*fighter, point);
    }
}

}  // namespace game
