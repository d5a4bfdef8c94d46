/*
 * Registers the typewriter behaviour under the name "AnimateText" in the engine's type registry.
 */
#include "game/cutscenes/CutscenesComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/cutscenes/AnimateText.h"

namespace game {

void registerCutscenesComponents() { engine::TypeRegistry::add<AnimateText>("AnimateText"); }

}  // namespace game
