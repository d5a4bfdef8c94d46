/*
 * Plays legacy clips on its object: a ClipPlayer keeps the time, and update copies the sampled
 * pose to the object and sends fired events as messages. AnimModule calls update between onEnable
 * and onDisable. The clips asset may be swapped at any time, so play, update and onEnable first
 * call syncClips.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimModule.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

void Animation::describe(Describe<Animation>& d) {
    d.field("clips", &Animation::clips)
        .field("playAutomatically", &Animation::playAutomatically)
        .field("defaultClip", &Animation::defaultClip)
        .field("updateRealTime", &Animation::updateRealTime);
    d.op("PlayClip", &Animation::opPlay);
    d.op("StopClip", &Animation::opStop);
}

void Animation::syncClips() {
    // Compared by pointer: a different asset replaces the player, which also ends current
    // playback.
    if (loaded_ == clips.ptr) return;
    loaded_ = clips.ptr;
    player_ = ClipPlayer();
    if (!loaded_) return;
    player_.addClips(*loaded_);
    if (!loaded_->defaultClip.empty()) player_.setDefaultClip(loaded_->defaultClip);
    // Set last, so the component's default wins over the file's.
    if (!defaultClip.empty()) player_.setDefaultClip(defaultClip);
}

bool Animation::play(std::string_view name) {
    syncClips();
    if (name.empty() && !defaultClip.empty()) player_.setDefaultClip(defaultClip);
    bool ok = player_.play(name);
    // Stays set until the next update, which then applies a pose even if the clip ends within it.
    // A failed play does not clear it.
    applying_ |= ok;
    return ok;
}

void Animation::update(float dt) {
    syncClips();
    // A clip that ends during this update still gets its final pose applied.
    bool wasPlaying = player_.isPlaying() || applying_;
    player_.update(dt);
    applying_ = false;
    if (wasPlaying || player_.isPlaying()) {
        ClipSample s = player_.sample();
        if (s.hasPosition) object().setLocalPosition(s.position);
        if (s.hasRotation) object().setLocalRotation(s.rotation);
        bones_ = std::move(s.bones);
    }
    // Copied: a cue may play another clip, which refills the player's list.
    auto events = player_.events();
    for (const auto& e : events) {
        if (!isActiveAndEnabled()) break;
        object().sendMessage(e.op, toValue(e.arg));
    }
}

void Animation::onEnable() {
    syncClips();
    if (auto* m = world().module<AnimModule>()) m->add(this);
    if (playAutomatically) play();
}

void Animation::onDisable() {
    if (auto* m = world().module<AnimModule>()) m->remove(this);
}

}  // namespace engine
