/*
 * Reads a settings switch once in create() and, if it is on, polls six keys each frame to load a
 * scene.
 */
#include "game/mission/ReloadLvl.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Platform.h"

namespace game {

void ReloadLvl::create() {
    auto* platform = world().module<engine::Platform>();
    allowed_ = platform && platform->settings().getBool(kSettingKey, false);
    if (allowed_) engine::log::info("level keys are on: 0 and 9 to 5 load the first six scenes");
}

void ReloadLvl::frame() {
    if (!allowed_) return;
    auto* in = world().module<engine::InputModule>();
    if (!in) return;
    static constexpr const char* keys[] = {"0", "9", "8", "7", "6", "5"};
    // The position in keys is the scene index, so the order matters: "9" at position 1 loads scene
    // 1.
    for (int i = 0; i < 6; ++i) {
        if (in->keyDown(keys[i])) {
            world().scenes().loadScene(i);
            return;
        }
    }
}

}  // namespace game
