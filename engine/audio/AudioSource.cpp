/*
 * Connects a component's public fields to a mixer channel. The fields hold the wanted state and
 * the channel does the playing; sync() copies one to the other, both before a sound starts and
 * when the module calls it each frame. Enabling joins the module, disabling or destroying stops
 * the sound and leaves it again, so the module never keeps a pointer to a destroyed source.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/World.h"

namespace engine {

bool AudioSource::attach() {
    // The module is looked up once. If the world has none, the pointer stays null and the next
    // enable tries again.
    if (module_) return true;
    module_ = world().module<AudioModule>();
    if (!module_) return false;
    channel_.attach(module_->mixer());
    return true;
}

void AudioSource::sync() {
    channel_.setClip(clip.ptr);
    channel_.setVolume(mute ? 0.0f : volume);
    channel_.setLoop(loop);
}

void AudioSource::onEnable() {
    if (attach()) module_->addSource(this);
    sync();
    if (playOnAwake && clip.ptr) play();
}

void AudioSource::onDisable() {
    channel_.stop();
    if (module_) module_->removeSource(this);
}

void AudioSource::onDestroy() {
    channel_.stop();
    if (module_) module_->removeSource(this);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    // Pushes the fields first, so a clip or volume written just before play() is the one heard.
    sync();
    channel_.play();
}

void AudioSource::playOneShot(const ClipPtr& c, float volumeScale) {
    if (!isActiveAndEnabled() || !c) return;
    sync();
    channel_.playOneShot(c, volumeScale);
}

void AudioSource::stop() { channel_.stop(); }

void AudioSource::setClip(const AudioClipRef& c) {
    clip = c;
    channel_.setClip(clip.ptr);
}

void AudioSource::setClip(const ClipPtr& c) {
    clip.ptr = c;
    // The name follows the pointer, so the reference does not go on naming the previous clip; a
    // null clip clears both.
    clip.name = c ? c->name() : std::string();
    channel_.setClip(clip.ptr);
}

void AudioSource::setVolume(float v) {
    volume = v < 0 ? 0 : v > 1 ? 1 : v;
    // Muting sends zero to the channel but keeps `volume`, so unmuting restores the old level.
    channel_.setVolume(mute ? 0.0f : volume);
}

void AudioSource::setLoop(bool l) {
    loop = l;
    channel_.setLoop(l);
}

void AudioSource::setMute(bool m) {
    mute = m;
    channel_.setVolume(mute ? 0.0f : volume);
}

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

}  // namespace engine
