/*
 * Handles the shop's buttons by keeping three things in step: which of two models shows, which
 * panel shows, and the stored choices. The item handlers parse the button's argument, check it
 * against the list for its category, and only then change the model and write the key. All weapons
 * hang under one holder, which is moved between the two models' anchors. The hints are worked out
 * from the store, so a weapon choice has to be written before they are refreshed.
 */
#include "game/shop/ShopByOrlo.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"
#include "game/common/StoredKeys.h"
#include "game/shop/ItemArgument.h"
#include "game/shop/PartTexture.h"

namespace game {

namespace {
using engine::Object;
using engine::Ref;

void setActive(const Ref<Object>& o, bool on) {
    if (o) o->setActive(on);
}

void hideAll(const std::vector<Ref<Object>>& list) {
    for (const auto& o : list) setActive(o, false);
}

void hideChildren(const Ref<Object>& panel) {
    if (!panel) return;
    for (Object* c : panel->children()) c->setActive(false);
}

// The anchors sit somewhere inside their models, so a whole model is switched through its anchor's
// root.
Object* modelOf(const Ref<Object>& anchor) { return anchor ? anchor->root() : nullptr; }

constexpr const char* kEquipped = "EQUIPPED";
constexpr const char* kTapToEquip = "TAP TO EQUIP";
}  // namespace

// Opening the shop goes through the reset, so the stored player and weapon choices return to 0
// each time it is created.
void ShopByOrlo::create() {
    ResetBtnClicked();
    CheckWeaponLock();
    iterator = 0;
    OutFitIterator = 0;
}

void ShopByOrlo::showPlainModel() {
    if (Object* m = modelOf(PrisonerObject)) m->setActive(true);
    if (Object* m = modelOf(WithCostumesObject)) m->setActive(false);
}

void ShopByOrlo::showOutfitModel() {
    if (Object* m = modelOf(PrisonerObject)) m->setActive(false);
    if (Object* m = modelOf(WithCostumesObject)) m->setActive(true);
}

// Asks about the whole hierarchy, because the models are switched at their roots while the
// anchor's own flag stays as it was.
bool ShopByOrlo::plainShowing() const { return PrisonerObject && PrisonerObject->activeInHierarchy(); }
bool ShopByOrlo::outfitShowing() const { return WithCostumesObject && WithCostumesObject->activeInHierarchy(); }

// The first weapon stands for all of them: its parent is taken as the shared holder, so the
// weapons have to stay siblings and entry 0 must be set for any move to work.
engine::Object* ShopByOrlo::weaponHolder() const {
    if (Weapons.empty() || !Weapons[0]) return nullptr;
    return Weapons[0]->parent();
}

// The lock covers the weapons panel: whenever the panel shows, the lock is checked, and it goes away
// with the panel, so no way of reaching the panel leaves the weapons open below the gate.
void ShopByOrlo::showWeaponsPanel(bool shown) {
    setActive(WeaponsPanel, shown);
    setActive(OutFitspanel, !shown);
    if (shown) CheckWeaponLock();
    else setActive(weaponLockPanel, false);
}

void ShopByOrlo::markEquippedWeapon() {
    // Undoes the +1 used when storing. A stored 3 marks hint 2, while a stored 0 becomes -1,
    // matches no hint and leaves every card on "TAP TO EQUIP".
    const int equipped = StoredKeys::read(world(), StoredKeys::SelectedWeapon) - 1;
    for (size_t i = 0; i < WeaponHints.size(); ++i) {
        auto* hint = WeaponHints[i] ? WeaponHints[i]->getComponent<engine::Text>() : nullptr;
        if (!hint) {
            engine::log::warn("ShopByOrlo: WeaponHints[{}] on \"{}\" has no Text", i, object().name());
            continue;
        }
        hint->text = static_cast<int>(i) == equipped ? kEquipped : kTapToEquip;
    }
}

void ShopByOrlo::ResetBtnClicked() {
    showPlainModel();
    hideAll(Weapons);
    StoredKeys::write(world(), StoredKeys::SelectedPlayer, 0);
    StoredKeys::write(world(), StoredKeys::SelectedWeapon, 0);
    showWeaponsPanel(true);
    // Has to follow the write of SelectedWeapon above, since the hints are computed from the
    // stored value.
    markEquippedWeapon();
}

void ShopByOrlo::CheckWeaponLock() {
    int unlocked = StoredKeys::read(world(), StoredKeys::UnlockedLevels);
    // With the limit at 5, a stored 4 shows the lock and a stored 5 hides it.
    setActive(weaponLockPanel, unlocked < kWeaponsUnlockAt);
}

void ShopByOrlo::WeaponsBtnClicked() { showWeaponsPanel(true); }

void ShopByOrlo::OutFitsBtnClicked() {
    showWeaponsPanel(false);
    ChangeWeaponPos(WithCostumesObject.get());
}

// Swaps model, panel, weapon anchor and stored player together: 1 is the outfit model, 0 the plain
// one. The branches are exclusive because the first changes what the second would test. If neither
// model is showing, nothing happens.
void ShopByOrlo::SwitchPlayer() {
    if (plainShowing()) {
        showOutfitModel();
        showWeaponsPanel(false);
        ChangeWeaponPos(WithCostumesObject.get());
        StoredKeys::write(world(), StoredKeys::SelectedPlayer, 1);
    } else if (outfitShowing()) {
        showPlainModel();
        showWeaponsPanel(true);
        ChangeWeaponPos(PrisonerObject.get());
        StoredKeys::write(world(), StoredKeys::SelectedPlayer, 0);
    }
}

// Returns void so that a handler can log and leave in a single return statement.
void ShopByOrlo::ignoreItem(const char* operation, const std::string& item, const std::string& why) const {
    engine::log::warn("ShopByOrlo.{}: ignored the item \"{}\" on \"{}\": {}", operation, item, object().name(), why);
}

void ShopByOrlo::ChangeTextureButtonClicked(std::string item) {
    // Everything is checked before anything changes, so a bad button leaves model and store alone.
    ItemArgument arg;
    std::string err;
    if (!parseItemArgument(item, arg, err)) return ignoreItem("ChangeTextureButtonClicked", item, err);
    const std::vector<std::string>* list = nullptr;
    Object* part = nullptr;
    if (arg.category == "Top") list = &Tops, part = PlayerTop.get();
    else if (arg.category == "Bottom") list = &Bottom, part = PlayerBottom.get();
    else if (arg.category == "Shoes") list = &Shoes, part = PlayerShoes.get();
    else return ignoreItem("ChangeTextureButtonClicked", item, "\"" + arg.category + "\" is not a texture category (Top, Bottom or Shoes)");
    // Only the upper end needs a check, because the parser accepts digits alone. With 6 textures,
    // index 5 passes and 6 is refused.
    if (arg.index >= static_cast<int>(list->size()))
        return ignoreItem("ChangeTextureButtonClicked", item,
                          "index " + std::to_string(arg.index) + " is outside the " + std::to_string(list->size()) + " " + arg.category + " textures");

    // Clothes are worn by the outfit model only, so choosing one brings that model forward and
    // stores it as the selected player.
    showOutfitModel();
    TargetName = item;
    StoredKeys::write(world(), StoredKeys::SelectedPlayer, 1);
    ItemNumber = arg.words;
    if (!part)
        engine::log::warn("ShopByOrlo: no Player{} part set on \"{}\"; the choice is stored but not shown", arg.category, object().name());
    else if (!setPartTexture(*part, arg.category, (*list)[arg.index], err))
        engine::log::warn("ShopByOrlo: cannot show {} texture \"{}\": {}", arg.category, (*list)[arg.index], err);
    // The key is dereferenced without a test. That relies on selectedKeyFor knowing every category
    // word accepted above, so a new category needs a key there first.
    StoredKeys::write(world(), *StoredKeys::selectedKeyFor(arg.category), arg.index);
}

void ShopByOrlo::ChangeObjectButtonClicked(std::string item) {
    ItemArgument arg;
    std::string err;
    if (!parseItemArgument(item, arg, err)) return ignoreItem("ChangeObjectButtonClicked", item, err);
    const std::vector<Ref<Object>>* list = nullptr;
    if (arg.category == "Weapon") list = &Weapons;
    else if (arg.category == "Glasses") list = &Glasses;
    else if (arg.category == "Cap") list = &Caps;
    else return ignoreItem("ChangeObjectButtonClicked", item, "\"" + arg.category + "\" is not an object category (Weapon, Glasses or Cap)");
    if (arg.index >= static_cast<int>(list->size()))
        return ignoreItem("ChangeObjectButtonClicked", item,
                          "index " + std::to_string(arg.index) + " is outside the " + std::to_string(list->size()) + " " + arg.category + " items");

    TargetName = item;
    ItemNumber = arg.words;
    const Ref<Object>& chosen = (*list)[arg.index];
    if (!chosen) engine::log::warn("ShopByOrlo: {} item {} is missing from the scene; the choice is stored but not shown", arg.category, arg.index);
    // A weapon does not switch models: the holder goes to whichever model is showing. Caps and
    // glasses belong to the outfit model, so the other branch brings that one forward.
    if (arg.category == "Weapon") {
        hideAll(Weapons);
        if (plainShowing()) ChangeWeaponPos(PrisonerObject.get());
        else if (outfitShowing()) ChangeWeaponPos(WithCostumesObject.get());
        setActive(chosen, true);
        // Index 2 is stored as 3, and the weapon holder in a level subtracts 1 again to reach its
        // own entry 2.
        StoredKeys::write(world(), StoredKeys::SelectedWeapon, arg.index + 1);  // 0 is kept for "no weapon chosen"
        markEquippedWeapon();
    } else {
        showOutfitModel();
        hideAll(*list);
        setActive(chosen, true);
        StoredKeys::write(world(), *StoredKeys::selectedKeyFor(arg.category), arg.index);
    }
}

void ShopByOrlo::ChangeWeaponPos(engine::Object* anchor) {
    Object* holder = weaponHolder();
    if (!anchor || !holder) {
        engine::log::warn("ShopByOrlo: cannot move the weapon holder: {}", !anchor ? "no anchor" : "Weapons[0] is missing");
        return;
    }
    // Parenting the holder to itself or to one of its own descendants would make a loop in the
    // scene tree, so such an anchor is refused before anything moves.
    if (anchor == holder || anchor->isChildOf(holder)) {
        engine::log::warn("ShopByOrlo: cannot put the weapon holder \"{}\" inside itself", holder->path());
        return;
    }
    holder->setParent(anchor, false);
    // Clearing the local offset and rotation places the holder exactly on the anchor, whatever
    // pose it had under the previous one.
    holder->setLocalPosition({0, 0, 0});
    holder->setLocalRotation(engine::identityQuat());
}

void ShopByOrlo::ChangeWeaponPosByPath(std::string anchorPath) {
    Object* anchor = world().findPath(anchorPath);
    if (!anchor) {
        engine::log::warn("ShopByOrlo.ChangeWeaponPos: no object \"{}\"", anchorPath);
        return;
    }
    ChangeWeaponPos(anchor);
}

// Advances both panels by one page, whichever is visible. The counters wrap separately: weapons go
// 3 to 0 and outfits 4 to 0, so after 4 presses from the start weapons are back on page 0 while
// outfits are on page 4.
void ShopByOrlo::ChangeOrder() {
    hideChildren(WeaponsPanel);
    hideChildren(OutFitspanel);
    iterator = iterator + 1;
    if (iterator == kWeaponPages) iterator = 0;
    OutFitIterator = OutFitIterator + 1;
    if (OutFitIterator == kOutfitPages) OutFitIterator = 0;
    if (WeaponsPanel) {
        if (Object* page = WeaponsPanel->child(static_cast<size_t>(iterator))) page->setActive(true);
        else engine::log::warn("ShopByOrlo: the weapons panel has no page {}", iterator);
    }
    if (OutFitspanel) {
        if (Object* page = OutFitspanel->child(static_cast<size_t>(OutFitIterator))) page->setActive(true);
        else engine::log::warn("ShopByOrlo: the outfits panel has no page {}", OutFitIterator);
    }
}

// Nothing is saved on leaving, because each handler has already written its choice.
void ShopByOrlo::BackBtnPressed() { world().scenes().loadScene("MainMenu"); }

void ShopByOrlo::NextBtnPressed() {
    engine::log::info("SelectedPlayer = {}, SelectedWeapon = {}", StoredKeys::read(world(), StoredKeys::SelectedPlayer), StoredKeys::read(world(), StoredKeys::SelectedWeapon));
    world().scenes().loadScene("LevelSelect");
}

}  // namespace game
