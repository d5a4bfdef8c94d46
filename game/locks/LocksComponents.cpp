/*
 * Pairs each lock component class with a string name in the engine's TypeRegistry, the string
 * spelled exactly like the class. The function keeps no state of its own, so filling the registry
 * is its whole effect.
 */
#include "game/locks/LocksComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/locks/LHContainer.h"
#include "game/locks/LHInventory.h"
#include "game/locks/LHLockpick.h"
#include "game/locks/LHPanelLock.h"
#include "game/locks/LHPanelWire.h"
#include "game/locks/LHSafeDial.h"
#include "game/locks/LHbombLockTest.h"

namespace game {

void registerLocksComponents() {
    engine::TypeRegistry::add<LHContainer>("LHContainer");
    engine::TypeRegistry::add<LHInventory>("LHInventory");
    engine::TypeRegistry::add<LHLockpick>("LHLockpick");
    engine::TypeRegistry::add<LHPanelLock>("LHPanelLock");
    engine::TypeRegistry::add<LHPanelWire>("LHPanelWire");
    engine::TypeRegistry::add<LHSafeDial>("LHSafeDial");
    engine::TypeRegistry::add<LHbombLockTest>("LHbombLockTest");
}

}  // namespace game
