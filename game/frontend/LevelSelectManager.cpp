/*
 * Drives the way from choosing a mode to entering a level. On creation the level select screen
 * collects its lock images and then opens the levels the stored progress allows. A mode choice
 * goes into the stored preferences before the next scene loads, and a level choice is saved there
 * before the loading routine starts, so the choice outlives this scene.
 */
#include "game/frontend/LevelSelectManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/frontend/FrontendLoading.h"
#include "game/common/StoredKeys.h"

#include <algorithm>

namespace game {

namespace {
constexpr size_t kLocks = 9;       // levels 2 to 10
constexpr int kLevels = 10;
constexpr int kLoading2 = 2;       // the interstitial placement of a chosen level

// The ad manager lives in the ads subsystem; it is reached by its registered operation, and only
// when one exists.
void requestLevelInterstitial(engine::World& w) {
    std::vector<engine::Object*> all;
    for (engine::Object* r : w.roots()) engine::World::collectTree(r, all);
    for (engine::Object* o : all)
        if (o->activeInHierarchy() && o->getComponent("AdsManager")) {
            // The message goes to the first active object that carries the component, and the
            // return keeps a second one from asking for another ad.
            o->sendMessage("ShowInterstitial", engine::Value{kLoading2});
            return;
        }
}
}  // namespace

void LevelSelectManager::create() {
    sendMenuEvent(world(), "MainMenu", "PlayButtonEnd");
    tapSound = object().getComponent<engine::AudioSource>();
    if (isLevelSelect) {
        // The order matters: SetLevelLocks hides images through lockBtns, which AssignLockButtons
        // has to fill first.
        AssignLockButtons();
        SetLevelLocks();
    }
}

void LevelSelectManager::tap() {
    if (tapSound) tapSound->play();
}

void LevelSelectManager::AssignLockButtons() {
    // Nine empty references go in first, so the list has its full size even when the row is
    // missing or short; SetLevelLocks skips the empty ones.
    lockBtns.assign(kLocks, {});
    engine::Object* locks = world().find("Locks");
    engine::Object* row = locks ? locks->child(0) : nullptr;
    if (!row) {
        engine::log::error("level select: no \"Locks\" object with a first child holding the nine lock images");
        return;
    }
    if (row->childCount() != kLocks)
        engine::log::error("level select: \"Locks/{}\" has {} lock images, not {}", row->name(), row->childCount(), kLocks);
    for (size_t i = 0; i < kLocks && i < row->childCount(); ++i) lockBtns[i] = row->child(i);
}

void LevelSelectManager::SetLevelLocks() {
    const int unlocked = StoredKeys::read(world(), StoredKeys::UnlockedLevels);
    // Level 1 has no lock, hence the minus one: with 4 unlocked, open is 3 and entries 0 to 2
    // (levels 2 to 4) are opened. Winning level 10 can store 11, which is clamped to 10 and gives
    // 9, the last lock. A stored value of 1 or less opens nothing.
    const int open = std::min(unlocked, kLevels) - 1;
    if (levelBtns.size() < kLocks)
        engine::log::error("level select: {} level buttons set, not {}", levelBtns.size(), kLocks);
    for (int i = 0; i < open; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (k < levelBtns.size() && levelBtns[k]) levelBtns[k]->object().setActive(true);
        if (k < lockBtns.size() && lockBtns[k]) lockBtns[k]->setActive(false);
    }
}

void LevelSelectManager::ModeSelection(std::string modeName) {
    sendMenuEvent(world(), "MainMenu", "LevelSelectionStart");
    StoredKeys::write(world(), StoredKeys::CurrentMode, modeName);
    tap();
    world().scenes().loadScene("LevelSelect");
}

void LevelSelectManager::SelectLevel(int levelNo) {
    sendMenuEvent(world(), "MainMenu", "LevelSelectionEnd");
    requestLevelInterstitial(world());
    tap();
    StoredKeys::chooseLevel(world(), levelNo);
    if (loadingImage) loadingImage->setActive(true);
    start(AsynchornousLoading(0.5f, levelNo));
}

engine::Routine LevelSelectManager::AsynchornousLoading(float seconds, int levelNo) {
    // Level 3 loads scene "Level3" after the wait; if that load fails, the overlay is hidden and
    // the buttons can be used again.
    return loadSceneWithBar(world(), seconds, "Level" + std::to_string(levelNo), bar, loadingImage);
}

void LevelSelectManager::BackToMode() {
    tap();
    world().scenes().loadScene("ModeSelection");
}

void LevelSelectManager::BackToMain() {
    tap();
    world().scenes().loadScene("MainMenu");
}

}  // namespace game
