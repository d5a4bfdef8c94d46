/*
 * Enters the behaviours of this folder in the engine's type registry, each under a string name,
 * through one function that has to run before anything looks those names up.
 */
#include "game/opponents/OpponentsComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/opponents/AlarmSystem.h"
#include "game/opponents/AlertPoliceOnPrionerDie.h"
#include "game/opponents/FightingScript.h"
#include "game/opponents/IncreaseBar.h"
#include "game/opponents/PlayerActions.h"
#include "game/opponents/PlayerHealth.h"
#include "game/opponents/PlayerTriggerNearBy.h"
#include "game/opponents/TakeDownAttack.h"
#include "game/opponents/TakeDownTrigger.h"

namespace game {

void registerOpponentsComponents() {
    engine::TypeRegistry::add<FightingScript>("FightingScript");
    engine::TypeRegistry::add<PlayerHealth>("PlayerHealth");
    engine::TypeRegistry::add<PlayerTriggerNearBy>("PlayerTriggerNearBy");
    engine::TypeRegistry::add<TakeDownTrigger>("TakeDownTrigger");
    engine::TypeRegistry::add<TakeDownAttack>("TakeDownAttack");
    // The string is the key the type is registered under, so it must stay letter for letter what
    // the users of the registry ask for; renaming the class alone does not change it.
    engine::TypeRegistry::add<AlertPoliceOnPrionerDie>("AlertPoliceOnPrionerDie");
    engine::TypeRegistry::add<AlarmSystem>("AlarmSystem");
    engine::TypeRegistry::add<PlayerActions>("PlayerActions");
    engine::TypeRegistry::add<IncreaseBar>("IncreaseBar");
}

}  // namespace game
