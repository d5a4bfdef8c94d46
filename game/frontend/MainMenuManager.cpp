#include "game/frontend/MainMenuManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "game/frontend/FrontendLoading.h"
#include "game/frontend/SoundManager.h"
#include "game/common/StoredKeys.h"

namespace game {

namespace {
bool sceneHasComponent(engine::World& w, std::string_view type) {
    std::vector<engine::Object*> all;
    for (engine::Object* r : w.roots()) engine::World::collectTree(r, all);
    for (engine::Object* o : all)
        if (o->getComponent(type)) return true;
    return false;
}
}  // namespace

void MainMenuManager::create() {
    sendMenuEvent(world(), "MainMenu", "Start");
    // A reloaded menu brings a second music object that removes itself at the end of this frame;
    // hold the kept one, or the sound toggle would end up with nothing to play.
    if (SoundManager::instance)
        SoundMgr = &SoundManager::instance->object();
    else
        SoundMgr = world().find("SoundManager");
    tapSound = object().getComponent<engine::AudioSource>();
    resumeTimeUnlessConsentPending();
}

// The menu is reached from result and pause panels that leave time frozen, and its loading wait
// runs on game time. The consent dialog freezes time while its question is open and resumes it when
// answered, so time is left to it while it asks.
void MainMenuManager::resumeTimeUnlessConsentPending() {
    const bool asking = StoredKeys::read(world(), StoredKeys::showConsent) == 0 && sceneHasComponent(world(), "ConsentScript");
    if (!asking) world().time().setTimeScale(1);
}

void MainMenuManager::tap() {
    if (tapSound) tapSound->play();
}

void MainMenuManager::PlayGame() {
    sendMenuEvent(world(), "MainMenu", "PlayButtonStart");
    tap();
    if (loadingImg) loadingImg->setActive(true);
    start(AsynchornousLoading(10));
}

engine::Routine MainMenuManager::AsynchornousLoading(float seconds) {
    return loadSceneWithBar(world(), seconds, "LevelSelect", bar, loadingImg);
}

void MainMenuManager::openAddress(const char* setting) {
    auto& p = engine::platform(world());
    std::string url = p.settings().getString(setting, "");
    if (url.empty()) {
        engine::log::warn("main menu: no address set for {}", setting);
        return;
    }
    p.openUrl(url);
}

void MainMenuManager::More() {
    tap();
    openAddress("addresses.makerStoreListing");
}

void MainMenuManager::RateUs() {
    tap();
    openAddress("addresses.gameStorePage");
}

void MainMenuManager::ShopButtonClicked() {
    tap();
    world().scenes().loadScene("Shop1");
}

void MainMenuManager::ModeButtonClicked() {
    tap();
    world().scenes().loadScene("ModeSelection");
}

void MainMenuManager::ToggleSound(bool flag) {
    if (soundBtn) soundBtn->object().setActive(flag);
    if (muteBtn) muteBtn->object().setActive(!flag);
    engine::AudioSource* music = SoundMgr ? SoundMgr->getComponent<engine::AudioSource>() : nullptr;
    if (!music) {
        engine::log::warn("main menu: no SoundManager music to {}", flag ? "play" : "stop");
        return;
    }
    if (flag)
        music->play();
    else
        music->stop();
}

}  // namespace game
