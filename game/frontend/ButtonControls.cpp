#include "game/frontend/ButtonControls.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "game/frontend/FrontendLoading.h"
#include "game/mission/ScriptManager.h"

namespace game {

void ButtonControls::send(const char* key, const char* value) {
    engine::platform(world()).analytics().customEvent("CustomEvent", key, value);
}

void ButtonControls::findLoadingBar() {
    engine::Object* overlay = loadingImage.get();
    engine::Object* frame = overlay ? overlay->child(0) : nullptr;
    engine::Object* barObject = frame ? frame->child(0) : nullptr;
    loadingBar = barObject ? barObject->getComponent<engine::Image>() : nullptr;
    if (overlay && !loadingBar) engine::log::warn("{}: the loading overlay has no bar (an Image on child 0 of child 0)", overlay->name());
}

void ButtonControls::create() {
    send("MainMenu", "End");
    findLoadingBar();
}

void ButtonControls::TogglePauseScreen(bool isPaused) {
    engine::World& w = world();
    send("GamePlay", "PauseClickStart");
    if (engine::Object* ads = w.find("AdsManager")) ads->sendMessage("ShowInterstitial", kPlacementPause);
    if (isPaused) {
        w.time().setTimeScale(0);
    } else {
        send("GamePlay", "PauseClickEnd");
        w.time().setTimeScale(1);
    }
    if (engine::Object* gm = w.find("GameManager"))
        if (auto* src = gm->getComponent<engine::AudioSource>()) src->setEnabled(!isPaused);
    if (engine::Object* p = pauseContainer.get()) p->setActive(isPaused);
    if (engine::Object* hud = gameUIContainer.get()) hud->setActive(!isPaused);
}

void ButtonControls::Restart() {
    world().time().setTimeScale(1);
    if (engine::Object* o = loadingImage.get()) o->setActive(true);
    start(AsynchornousLoading(kRestartDelay, world().scenes().currentName()));
}

void ButtonControls::LoadMenu() {
    send("GamePlay", "BackButton");
    if (engine::Object* music = world().find("SoundManager"))
        if (auto* src = music->getComponent<engine::AudioSource>()) src->play();
    world().scenes().loadScene("MainMenu");
}

void ButtonControls::NextLevel() {
    send("GamePlay", "LevelCompleteEnd");
    world().time().setTimeScale(1);
    if (engine::Object* o = loadingImage.get()) o->setActive(true);
    start(AsynchornousLoading(kNextLevelDelay, "LevelSelect"));
}

void ButtonControls::OkPressed() {
    if (engine::Object* o = objectiveContainer.get()) o->setActive(false);
    if (engine::Object* hud = gameUIContainer.get()) hud->setActive(true);
    world().time().setTimeScale(1);
    engine::Object* gm = GM.get();
    auto* manager = gm ? gm->getComponent<ScriptManager>() : nullptr;
    if (manager) manager->StartGame();
    else engine::log::error("ButtonControls: GM has no ScriptManager; the level cannot start");
}

bool ButtonControls::levelInPlay() const {
    // The pause button lives on the HUD, so a level is in play exactly while the HUD shows: it is
    // hidden during the briefing, a cutscene, a close-up, the pause panel and before a result.
    engine::Object* hud = gameUIContainer.get();
    if (!hud || !hud->activeInHierarchy()) return false;
    if (engine::Object* o = objectiveContainer.get(); o && o->activeInHierarchy()) return false;
    if (engine::Object* o = pauseContainer.get(); o && o->activeInHierarchy()) return false;
    if (engine::Object* o = loadingImage.get(); o && o->activeInHierarchy()) return false;
    engine::Object* gm = GM.get();
    if (auto* manager = gm ? gm->getComponent<ScriptManager>() : nullptr; manager && (manager->levelcomplete || manager->levelfailed))
        return false;
    return true;
}

void ButtonControls::OnApplicationFocusLost() {
    // Coming back to a running level after switching windows would cost the player the fight.
    if (levelInPlay()) TogglePauseScreen(true);
}

engine::Routine ButtonControls::AsynchornousLoading(float waitTime, std::string scene) {
    // The menus' loading routine; a scene that cannot load hides the overlay again, which leaves the
    // player on the panel they came from, whose buttons still work.
    co_await loadSceneWithBar(world(), waitTime, std::move(scene), loadingBar, loadingImage);
}

}  // namespace game
