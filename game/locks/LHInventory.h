#pragma once
// What the player carries for locks: named tools with a count. A tool is at hand with a count of 1 or more.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

struct InventoryItem {
    std::string tool;
    int count = 0;

    static void describe(engine::Describe<InventoryItem>& d) {
        d.field("tool", &InventoryItem::tool).field("count", &InventoryItem::count);
    }
};

class LHInventory : public engine::Behaviour {
public:
    std::vector<InventoryItem> inventory;

    static void describe(engine::Describe<LHInventory>& d) { d.field("inventory", &LHInventory::inventory); }
};

}  // namespace game
