#pragma once
// The main menu's buttons: play (through a long loading screen to level select), shop, rate,
// more games and the music toggle.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace engine {
class AudioSource;
}

namespace game {

class MainMenuManager : public engine::Behaviour {
public:
    engine::Ref<engine::Button> soundBtn;  // shown while the music plays
    engine::Ref<engine::Button> muteBtn;   // shown while the music is stopped
    engine::Ref<engine::Object> loadingImg;
    engine::Ref<engine::Image> bar;

    void create() override;

    void PlayGame();
    void More();
    void RateUs();
    void ShopButtonClicked();
    // The menu's own way to the difficulty screen (tap sound, load "ModeSelection" at once).
    void ModeButtonClicked();
    void ToggleSound(bool flag);
    engine::Routine AsynchornousLoading(float seconds);

    static void describe(engine::Describe<MainMenuManager>& d) {
        d.field("soundBtn", &MainMenuManager::soundBtn)
            .field("muteBtn", &MainMenuManager::muteBtn)
            .field("loadingImg", &MainMenuManager::loadingImg)
            .field("bar", &MainMenuManager::bar);
        d.op("PlayGame", &MainMenuManager::PlayGame)
            .op("More", &MainMenuManager::More)
            .op("RateUs", &MainMenuManager::RateUs)
            .op("ShopButtonClicked", &MainMenuManager::ShopButtonClicked)
            .op("ModeButtonClicked", &MainMenuManager::ModeButtonClicked)
            .op("ToggleSound", &MainMenuManager::ToggleSound);
    }

private:
    void tap();
    void openAddress(const char* setting);
    void resumeTimeUnlessConsentPending();

    engine::Ref<engine::Object> SoundMgr;
    engine::Ref<engine::AudioSource> tapSound;
};

}  // namespace game
