/*
 * Runs the wait, load and progress loop behind the loading screens, and forwards menu analytics
 * events to the platform.
 */
#include "game/frontend/FrontendLoading.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace game {

engine::Routine loadSceneWithBar(engine::World& world, float waitSeconds, std::string scene,
                                 engine::Ref<engine::Image> bar, engine::Ref<engine::Object> overlay) {
    // This wait runs on scaled time, so ButtonControls sets the time scale back to 1 before
    // starting the routine from a paused game.
    co_await engine::wait(waitSeconds);
    auto op = world.scenes().loadSceneAsync(scene);
    // A failed load also ends the loop; testing done alone would keep the routine polling forever.
    while (!op->done && !op->failed) {
        if (bar) bar->setFillAmount(op->progress);
        co_await engine::nextFrame();
    }
    if (op->failed) {
        engine::log::error("loading screen: scene \"{}\" could not be loaded; back to the menu", scene);
        if (overlay) overlay->setActive(false);
    }
}

void sendMenuEvent(engine::World& world, const std::string& key, const std::string& value) {
    engine::platform(world).analytics().customEvent("CustomEvent", key, value);
}

}  // namespace game
