/*
 * Holds the widgets and button operations of both screens. The operations registered in describe
 * can be called by name, and create prepares the lock display only when isLevelSelect is set.
 * SelectLevel shows loadingImage and hands it, together with bar, to the loading routine, which
 * fills the bar and hides the overlay if the load fails.
 */
#pragma once
// The mode screen and the level select screen (one behaviour, told apart by isLevelSelect).
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

#include <string>
#include <vector>

namespace engine {
class AudioSource;
}

namespace game {

class LevelSelectManager : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Button>> levelBtns;  // levels 2 to 10: entry i is level i + 2
    // AssignLockButtons replaces the whole list, so references set through the described field do
    // not survive creation on the level select screen. Entry i belongs to the same level as
    // levelBtns entry i.
    std::vector<engine::Ref<engine::Object>> lockBtns;   // their lock images, filled on creation
    engine::Ref<engine::Object> loadingImage;
    engine::Ref<engine::Image> bar;
    bool isLevelSelect = true;

    void create() override;

    void ModeSelection(std::string modeName);
    void SelectLevel(int levelNo);
    void BackToMode();
    void BackToMain();
    void AssignLockButtons();
    void SetLevelLocks();
    // The wait comes before the load starts, so the bar does not move during the first `seconds`.
    engine::Routine AsynchornousLoading(float seconds, int levelNo);

    static void describe(engine::Describe<LevelSelectManager>& d) {
        d.field("levelBtns", &LevelSelectManager::levelBtns)
            .field("lockBtns", &LevelSelectManager::lockBtns)
            .field("loadingImage", &LevelSelectManager::loadingImage)
            .field("bar", &LevelSelectManager::bar)
            .field("isLevelSelect", &LevelSelectManager::isLevelSelect);
        d.op("ModeSelection", &LevelSelectManager::ModeSelection)
            .op("SelectLevel", &LevelSelectManager::SelectLevel)
            .op("BackToMode", &LevelSelectManager::BackToMode)
            .op("BackToMain", &LevelSelectManager::BackToMain)
            .op("AssignLockButtons", &LevelSelectManager::AssignLockButtons)
            .op("SetLevelLocks", &LevelSelectManager::SetLevelLocks);
    }

private:
    void tap();
    // Looked up on this behaviour's own object in create; without an AudioSource there, tap does
    // nothing.
    engine::Ref<engine::AudioSource> tapSound;
};

}  // namespace game
