#include "game/opponents/OpponentsComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/opponents/FightingScript.h"
#include "game/opponents/PlayerHealth.h"

namespace game {

void registerOpponentsComponents() {
    engine::TypeRegistry::add<FightingScript>("FightingScript");
    engine::TypeRegistry::add<PlayerHealth>("PlayerHealth");
}

}  // namespace game
