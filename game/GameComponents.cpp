#include "game/GameComponents.h"

// Each subsystem registers its own behaviours; one line per subsystem below.
// [hero] include
#include "game/hero/HeroComponents.h"
// [mission] include
// [opponents] include
// [cutscenes] include
// [cameras] include
#include "game/cameras/CamerasComponents.h"
// [locks] include
// [frontend] include
// [shop] include
#include "game/shop/ShopComponents.h"
// [ads] include

namespace game {

void registerGameComponents() {
    // [hero] register
    registerHeroComponents();
    // [mission] register
    // [opponents] register
    // [cutscenes] register
    // [cameras] register
    registerCamerasComponents();
    // [locks] register
    // [frontend] register
    // [shop] register
    registerShopComponents();
    // [ads] register
}

}  // namespace game
