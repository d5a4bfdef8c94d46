/*
 * Applies one stored shop choice to a player model when the component is created. The category
 * word picks the store key, the number read from it is kept in ItemNumber, and one of three
 * branches turns that number into a texture, a weapon or an object. A number outside the list is
 * logged and replaced by the first entry, or by the default weapon for a weapon holder.
 */
#include "game/shop/EnableSeletedItem.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/common/StoredKeys.h"
#include "game/shop/PartTexture.h"

namespace game {

void EnableSeletedItem::create() {
    // A category word the shop never writes would silently show the first item forever; say so.
    const auto key = StoredKeys::selectedKeyFor(ItemPrefName);
    if (!key)
        engine::log::warn("EnableSeletedItem on \"{}\": unknown category \"{}\" (expected Weapon, Cap, Glasses, Top, Bottom or Shoes)",
                          object().path(), ItemPrefName);
    // An unknown category counts as 0, so the holder still shows something after the warning.
    ItemNumber = key ? StoredKeys::read(world(), *key) : 0;
    // The flag is tested first, so a texture holder never reaches the weapon or object branch,
    // whatever its category word.
    if (TextureType) applyTexture();
    else if (ItemPrefName == "Weapon") applyWeapon();
    else applyObject();
}

void EnableSeletedItem::applyTexture() {
    if (TextureItems.empty()) {
        engine::log::warn("EnableSeletedItem on \"{}\": no {} textures to choose from", object().path(), ItemPrefName);
        return;
    }
    int index = ItemNumber;
    // Texture numbers are 0-based: with 4 textures, 0 to 3 are valid. The fallback changes only
    // the local index, so itemNumber() still reports the stored value.
    if (index < 0 || index >= static_cast<int>(TextureItems.size())) {
        engine::log::warn("EnableSeletedItem on \"{}\": stored Selected{} = {} is outside its {} textures; showing texture 0",
                          object().path(), ItemPrefName, ItemNumber, TextureItems.size());
        index = 0;
    }
    std::string err;
    if (!setPartTexture(object(), ItemPrefName, TextureItems[static_cast<size_t>(index)], err))
        engine::log::warn("EnableSeletedItem on \"{}\": {}", object().path(), err);
}

void EnableSeletedItem::applyWeapon() {
    int n = ItemNumber;
    // Weapon numbers are 1-based because 0 means none chosen, so a number equal to the list size
    // is still valid: with 3 weapons, 3 shows Items[2] and 4 falls back to the default.
    if (n < 0 || n > static_cast<int>(Items.size())) {
        engine::log::warn("EnableSeletedItem on \"{}\": stored SelectedWeapon = {} is outside its {} weapons; showing the default weapon",
                          object().path(), ItemNumber, Items.size());
        n = 0;
    }
    const engine::Ref<engine::Object>* chosen = n > 0 ? &Items[static_cast<size_t>(n - 1)] : nullptr;
    if (chosen && !*chosen) {
        engine::log::warn("EnableSeletedItem on \"{}\": weapon {} is missing; showing the default weapon", object().path(), n - 1);
        chosen = nullptr;
    }
    if (chosen) {
        (*chosen)->setActive(true);
        // The hand holds one weapon: the default goes away whatever the scene left showing.
        if (defaultWeapon && defaultWeapon != chosen->get()) defaultWeapon->setActive(false);
    } else if (defaultWeapon) {
        defaultWeapon->setActive(true);
    } else {
        engine::log::warn("EnableSeletedItem on \"{}\": no default weapon set", object().path());
    }
}

void EnableSeletedItem::applyObject() {
    if (Items.empty()) {
        engine::log::warn("EnableSeletedItem on \"{}\": no {} objects to choose from", object().path(), ItemPrefName);
        return;
    }
    int index = ItemNumber;
    if (index < 0 || index >= static_cast<int>(Items.size())) {
        engine::log::warn("EnableSeletedItem on \"{}\": stored Selected{} = {} is outside its {} objects; showing object 0",
                          object().path(), ItemPrefName, ItemNumber, Items.size());
        index = 0;
    }
    // All entries go off before one goes on, so it does not matter which the scene left active. If
    // the chosen entry is empty, none of them shows.
    for (const auto& o : Items)
        if (o) o->setActive(false);
    if (const auto& shown = Items[static_cast<size_t>(index)]) shown->setActive(true);
    else engine::log::warn("EnableSeletedItem on \"{}\": {} object {} is missing", object().path(), ItemPrefName, index);
}

}  // namespace game
