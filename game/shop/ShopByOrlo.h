#pragma once
// The outfit and weapon shop. Shows one of two player models (the plain inmate, who carries the
// weapon, and the outfit model, who wears cap, glasses and textured clothes), previews every item a
// button offers on it, and writes each choice straight into the stored preferences, where the level
// scenes read them. Weapons stay behind a lock panel until five levels are open.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

class ShopByOrlo : public engine::Behaviour {
private:
    std::vector<std::string> ItemNumber;

public:
    std::vector<std::string> Tops;    // texture names, in button index order
    std::vector<std::string> Bottom;
    std::vector<std::string> Shoes;
    std::vector<engine::Ref<engine::Object>> Weapons;  // all children of one holder moved between the models
    std::vector<engine::Ref<engine::Object>> Glasses;
    std::vector<engine::Ref<engine::Object>> Caps;

private:
    std::string TargetName;

public:
    // The outfit model's body parts: objects with a MeshRenderer, or on a Figure.
    engine::Ref<engine::Object> PlayerTop;
    engine::Ref<engine::Object> PlayerBottom;
    engine::Ref<engine::Object> PlayerShoes;
    engine::Ref<engine::Object> WeaponsPanel;  // each child is one page
    engine::Ref<engine::Object> OutFitspanel;  // each child is one page
    engine::Ref<engine::Object> weaponLockPanel;

private:
    int iterator = 0;
    int OutFitIterator = 0;

public:
    engine::Ref<engine::Object> PrisonerObject;      // weapon anchor in the plain model
    engine::Ref<engine::Object> WithCostumesObject;  // weapon anchor in the outfit model
    // The hint line on each weapon's card, in `Weapons` order: the equipped one says so.
    std::vector<engine::Ref<engine::Object>> WeaponHints;

    static constexpr int kWeaponPages = 4;
    static constexpr int kOutfitPages = 5;
    static constexpr int kWeaponsUnlockAt = 5;  // "UnlockedLevels" from which weapons are open

    static void describe(engine::Describe<ShopByOrlo>& d) {
        d.field("Tops", &ShopByOrlo::Tops)
            .field("Bottom", &ShopByOrlo::Bottom)
            .field("Shoes", &ShopByOrlo::Shoes)
            .field("Weapons", &ShopByOrlo::Weapons)
            .field("Glasses", &ShopByOrlo::Glasses)
            .field("Caps", &ShopByOrlo::Caps)
            .field("PlayerTop", &ShopByOrlo::PlayerTop)
            .field("PlayerBottom", &ShopByOrlo::PlayerBottom)
            .field("PlayerShoes", &ShopByOrlo::PlayerShoes)
            .field("WeaponsPanel", &ShopByOrlo::WeaponsPanel)
            .field("OutFitspanel", &ShopByOrlo::OutFitspanel)
            .field("weaponLockPanel", &ShopByOrlo::weaponLockPanel)
            .field("PrisonerObject", &ShopByOrlo::PrisonerObject)
            .field("WithCostumesObject", &ShopByOrlo::WithCostumesObject)
            .field("WeaponHints", &ShopByOrlo::WeaponHints);
        d.op("ResetBtnClicked", &ShopByOrlo::ResetBtnClicked)
            .op("CheckWeaponLock", &ShopByOrlo::CheckWeaponLock)
            .op("WeaponsBtnClicked", &ShopByOrlo::WeaponsBtnClicked)
            .op("OutFitsBtnClicked", &ShopByOrlo::OutFitsBtnClicked)
            .op("SwitchPlayer", &ShopByOrlo::SwitchPlayer)
            .op("ChangeTextureButtonClicked", &ShopByOrlo::ChangeTextureButtonClicked)
            .op("ChangeObjectButtonClicked", &ShopByOrlo::ChangeObjectButtonClicked)
            .op("ChangeWeaponPos", &ShopByOrlo::ChangeWeaponPosByPath)
            .op("ChangeOrder", &ShopByOrlo::ChangeOrder)
            .op("BackBtnPressed", &ShopByOrlo::BackBtnPressed)
            .op("NextBtnPressed", &ShopByOrlo::NextBtnPressed);
    }

    void create() override;

    void ResetBtnClicked();
    void CheckWeaponLock();
    void WeaponsBtnClicked();
    void OutFitsBtnClicked();
    void SwitchPlayer();
    void ChangeTextureButtonClicked(std::string item);
    void ChangeObjectButtonClicked(std::string item);
    void ChangeWeaponPos(engine::Object* anchor);
    void ChangeOrder();
    void BackBtnPressed();
    void NextBtnPressed();

    // Read-only views for tests and debugging.
    int weaponPage() const { return iterator; }
    int outfitPage() const { return OutFitIterator; }
    const std::string& targetName() const { return TargetName; }
    const std::vector<std::string>& itemWords() const { return ItemNumber; }

private:
    // Messages and the console can only pass text, so the anchor arrives as a scene path.
    void ChangeWeaponPosByPath(std::string anchorPath);
    void showPlainModel();
    void showOutfitModel();
    bool plainShowing() const;
    bool outfitShowing() const;
    engine::Object* weaponHolder() const;
    void showWeaponsPanel(bool shown);
    void markEquippedWeapon();
    void ignoreItem(const char* operation, const std::string& item, const std::string& why) const;
};

}  // namespace game
