/*
 * Registers the two shop components with the type registry, each under a name matching its class.
 */
#include "game/shop/ShopComponents.h"

#include "engine/core/TypeRegistry.h"
#include "game/shop/EnableSeletedItem.h"
#include "game/shop/ShopByOrlo.h"

namespace game {
void registerShopComponents() {
    engine::TypeRegistry::add<ShopByOrlo>("ShopByOrlo");
    engine::TypeRegistry::add<EnableSeletedItem>("EnableSeletedItem");
}
}  // namespace game
