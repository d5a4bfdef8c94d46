#include "game/mission/MissionComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/mission/DestinationReached.h"
#include "game/mission/ScreenFade.h"
#include "game/mission/ScriptManager.h"

namespace game {

void registerMissionComponents() {
    engine::TypeRegistry::add<ScriptManager>("ScriptManager");
    engine::TypeRegistry::add<DestinationReached>("DestinationReached");
    engine::TypeRegistry::add<ScreenFade>("ScreenFade");
}

}  // namespace game
