#pragma once
// What every hit shows and sounds like, for enemies and the player alike.
#include "engine/audio/AudioModule.h"
#include "engine/core/Handle.h"

#include <vector>

namespace engine {
class Behaviour;
class Object;
}

namespace game {

// A copy of the blood template half a unit above `at`, turned as `at` is, gone 2 s later.
void spawnBlood(engine::Object& at, const engine::Ref<engine::Object>& bloodTemplate);
// One of the cries, chosen by the world's dice, on the object's audio source.
void playCry(engine::Object& on, const std::vector<engine::AudioClipRef>& cries);
}  // namespace game
