/*
 * Puts two component types into the engine's type registry, each under a fixed name string.
 */
#include "game/hero/HeroComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/hero/HeroCtrl.h"
#include "game/hero/ThirdPersonController.h"

namespace game {

void registerHeroComponents() {
    engine::TypeRegistry::add<HeroCtrl>("HeroCtrl");
    engine::TypeRegistry::add<ThirdPersonController>("ThirdPersonController");
}

}  // namespace game
