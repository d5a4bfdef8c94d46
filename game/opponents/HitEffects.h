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
// Inside triggerEnter: whether the contact is on the fighter's own volume (a collider of its own
// object). Its fists, baton or blade ride on the same body and report to it too, but a fist that
// meets a drawn blade, or a punch that meets a fist, is no blow to the body.
bool onOwnVolume(const engine::Behaviour& fighter);

}  // namespace game
