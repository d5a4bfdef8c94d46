/*
 * Adds the mission component classes to the engine's TypeRegistry, each under a string spelled
 * like its class. The included mission headers other than this file's own each supply one of the
 * classes added, so the include list and the list of calls belong together and change together.
 */
#include "game/mission/MissionComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/mission/ChangeAnimationState.h"
#include "game/mission/DestinationReached.h"
#include "game/mission/FollowTarget.h"
#include "game/mission/GenerateObjects.h"
#include "game/mission/InteractScript.h"
#include "game/mission/MaterialFading.h"
#include "game/mission/PickUpItems.h"
#include "game/mission/ReloadLvl.h"
#include "game/mission/RotateObject.h"
#include "game/mission/ScreenFade.h"
#include "game/mission/ScriptManager.h"
#include "game/mission/SwitchObjects.h"

namespace game {

void registerMissionComponents() {
    engine::TypeRegistry::add<ScriptManager>("ScriptManager");
    engine::TypeRegistry::add<DestinationReached>("DestinationReached");
    engine::TypeRegistry::add<ScreenFade>("ScreenFade");
    engine::TypeRegistry::add<FollowTarget>("FollowTarget");
    engine::TypeRegistry::add<InteractScript>("InteractScript");
    engine::TypeRegistry::add<PickUpItems>("PickUpItems");
    engine::TypeRegistry::add<GenerateObjects>("GenerateObjects");
    engine::TypeRegistry::add<RotateObject>("RotateObject");
    engine::TypeRegistry::add<MaterialFading>("MaterialFading");
    engine::TypeRegistry::add<ChangeAnimationState>("ChangeAnimationState");
    // Registered whatever the settings say: the component reads its own switch in create() and its
    // frame() returns at once when that is off.
    engine::TypeRegistry::add<ReloadLvl>("ReloadLvl");
    engine::TypeRegistry::add<SwitchObjects>("SwitchObjects");
}

}  // namespace game
