/*
 * Puts a short-lived blood splash on a struck body and plays one random cry from it; either helper
 * does nothing when what it needs (template, clips or audio source) is absent.
 */
#include "game/opponents/HitEffects.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace game {

void spawnBlood(engine::Object& at, const engine::Ref<engine::Object>& bloodTemplate) {
    engine::Object* tmpl = bloodTemplate.get();
    if (!tmpl) return;
    engine::World& w = at.world();
    engine::Object* splash = w.instantiate(*tmpl, at.position() + engine::Vec3(0, 0.5f, 0), at.rotation());
    w.destroy(splash, 2.0f);
}

void playCry(engine::Object& on, const std::vector<engine::AudioClipRef>& cries) {
    if (cries.empty()) return;
    auto* src = on.getComponent<engine::AudioSource>();
    if (!src) return;
    // The pick indexes the list directly, so an empty list has to be turned away first.
    const int pick = on.world().random().range(0, static_cast<int>(cries.size()));
    src->setClip(cries[static_cast<size_t>(pick)]);
    src->play();
}

}  // namespace game
