#pragma once
// One holder per shop category on a gameplay player model. When the model first becomes active the
// holder reads the stored choice for its category once and shows it: a texture on its body part, or
// one object among several (the chosen weapon, cap or glasses). It never changes after that.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

class EnableSeletedItem : public engine::Behaviour {
public:
    bool TextureType = false;  // true: retexture the own part; false: show one of Items
    std::string ItemPrefName;  // "Weapon", "Cap", "Glasses", "Top", "Bottom" or "Shoes"

private:
    int ItemNumber = 0;

public:
    std::vector<engine::Ref<engine::Object>> Items;  // same order as the shop's list
    std::vector<std::string> TextureItems;           // texture names, same order as the shop's list
    engine::Ref<engine::Object> defaultWeapon;       // weapon holders: shown when no weapon was chosen

    static void describe(engine::Describe<EnableSeletedItem>& d) {
        d.field("TextureType", &EnableSeletedItem::TextureType)
            .field("ItemPrefName", &EnableSeletedItem::ItemPrefName)
            .field("Items", &EnableSeletedItem::Items)
            .field("TextureItems", &EnableSeletedItem::TextureItems)
            .field("defaultWeapon", &EnableSeletedItem::defaultWeapon);
    }

    void create() override;

    int itemNumber() const { return ItemNumber; }

private:
    void applyTexture();
    void applyWeapon();
    void applyObject();
};

}  // namespace game
