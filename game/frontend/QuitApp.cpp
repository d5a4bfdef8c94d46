#include "game/frontend/QuitApp.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Platform.h"

namespace game {

engine::Ref<QuitApp> QuitApp::instance;

void QuitApp::create() {
    if (instance) return;
    instance = this;
    world().keepAlive(&object());
}

void QuitApp::frame() {
    if (!engine::input(world()).state().backKeyUp()) return;
    ++exitCount;
    if (!running(reset_)) reset_ = invoke(0.3f, [this] { disableDoubleClick(); });
    if (exitCount == 2) {
        ShowQuitPanel();
        stop(reset_);
        reset_ = {};
        // Without a panel to answer, freezing would leave the player stuck.
        if (ExitPopup) world().time().setTimeScale(0);
    }
}

void QuitApp::disableDoubleClick() { exitCount = 0; }

void QuitApp::ShowQuitPanel() {
    if (ExitPopup)
        ExitPopup->setActive(true);
    else
        engine::log::error("QuitApp on \"{}\": no quit panel (ExitPopup) to show", object().name());
    exitCount = 0;
}

void QuitApp::ExitYes() { engine::platform(world()).quit(); }

void QuitApp::ExitNo() {
    world().time().setTimeScale(1);
    if (ExitPopup) ExitPopup->setActive(false);
    // A main menu visited again brings a second watcher, and one double press opens both panels;
    // closing one while the other stays up over a running game would be worse than either.
    for (QuitApp* other : world().findComponents<QuitApp>(true))
        if (other != this && other->ExitPopup) other->ExitPopup->setActive(false);
}

void QuitApp::ChangeToGamePlay() { world().scenes().loadScene("GamePlay"); }

}  // namespace game
