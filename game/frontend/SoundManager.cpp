/*
 * Lets the first music object claim the shared instance, outlive scene loads and start its
 * AudioSource after a 6.5 second wait, while a later copy destroys itself.
 */
#include "game/frontend/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

engine::Ref<SoundManager> SoundManager::instance;

void SoundManager::create() {
    if (instance && instance.get() != this) {
        world().destroy(&object());
        // Leaving here keeps the copy from claiming the instance or starting its own wait.
        return;
    }
    instance = this;
    world().keepAlive(&object());
    start(WaitForSound(6.5f));
}

engine::Routine SoundManager::WaitForSound(float seconds) {
    co_await engine::wait(seconds);
    if (auto* music = object().getComponent<engine::AudioSource>())
        music->play();
    else
        engine::log::warn("SoundManager: \"{}\" has no AudioSource to play", object().name());
}

}  // namespace game
