#pragma once
// The loading-screen routine the menus share: wait on scaled time, start an asynchronous scene load,
// and copy its progress into a bar until the scene takes over.
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"

#include <string>

namespace engine {
class World;
}

namespace game {

// `overlay` is the loading panel; it is hidden again when the load cannot start or fails, so the
// player is not left looking at a bar that never moves.
engine::Routine loadSceneWithBar(engine::World& world, float waitSeconds, std::string scene,
                                 engine::Ref<engine::Image> bar, engine::Ref<engine::Object> overlay);

// "CustomEvent" with one key/value pair, the only shape of analytics event the game sends.
void sendMenuEvent(engine::World& world, const std::string& key, const std::string& value);

}  // namespace game
