#pragma once

namespace game {
// ShopByOrlo and EnableSeletedItem (idempotent).
void registerShopComponents();
}  // namespace game
