/*
 * Forwards one call to nine subsystem registration functions, in a fixed order and with no result
 * passed back.
 */
#include "game/GameComponents.h"

// Each subsystem registers its own behaviours; one line per subsystem below.
#include "game/hero/HeroComponents.h"
#include "game/mission/MissionComponents.h"
#include "game/locks/LocksComponents.h"
#include "game/cutscenes/CutscenesComponents.h"
#include "game/cameras/CamerasComponents.h"
#include "game/frontend/FrontendComponents.h"
#include "game/shop/ShopComponents.h"
#include "game/ads/AdsComponents.h"
#include "game/story/StoryComponents.h"

namespace game {

// No flag here remembers an earlier call, so a repeat runs all nine again and staying idempotent
// rests on each subsystem's function.
void registerGameComponents() {
    registerHeroComponents();
    registerMissionComponents();
    registerLocksComponents();
    registerCutscenesComponents();
    registerCamerasComponents();
    registerFrontendComponents();
    registerShopComponents();
    registerAdsComponents();
    registerStoryComponents();
}

}  // namespace game
