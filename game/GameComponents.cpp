#include "game/GameComponents.h"

// Each subsystem registers its own behaviours; one line per subsystem below.
// [hero] include
#include "game/hero/HeroComponents.h"
// [mission] include
#include "game/mission/MissionComponents.h"
// [opponents] include
// [cutscenes] include
#include "game/cutscenes/CutscenesComponents.h"
// [cameras] include
#include "game/cameras/CamerasComponents.h"
// [locks] include
// [frontend] include
#include "game/frontend/FrontendComponents.h"
// [shop] include
#include "game/shop/ShopComponents.h"
// [ads] include
#include "game/ads/AdsComponents.h"

namespace game {

void registerGameComponents() {
    // [hero] register
    registerHeroComponents();
    // [mission] register
    registerMissionComponents();
    // [opponents] register
    // [cutscenes] register
    registerCutscenesComponents();
    // [cameras] register
    registerCamerasComponents();
    // [locks] register
    // [frontend] register
    registerFrontendComponents();
    // [shop] register
    registerShopComponents();
    // [ads] register
    registerAdsComponents();
}

}  // namespace game
