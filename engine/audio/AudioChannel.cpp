/*
 * Controls one sound source by editing a state object that it shares with the mixer. The state
 * holds the settings, one main voice for the channel's own clip, and a list of one-shots. Starting
 * a sound needs an attached channel, while settings can be changed at any time.
 */
#include "engine/audio/AudioChannel.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioVoice.h"

namespace engine {

AudioChannel::AudioChannel() : state_(std::make_shared<AudioChannelState>()) {}
AudioChannel::AudioChannel(AudioMixer& mixer) : state_(mixer.addChannel()) {}
// The moved-from channel gets a fresh state, because the methods use state_ without a null check.
AudioChannel::AudioChannel(AudioChannel&& o) noexcept : state_(std::move(o.state_)) { o.state_ = std::make_shared<AudioChannelState>(); }
AudioChannel& AudioChannel::operator=(AudioChannel&& o) noexcept {
    if (this != &o) {
        stop();
        state_ = std::move(o.state_);
        o.state_ = std::make_shared<AudioChannelState>();
    }
    return *this;
}
AudioChannel::~AudioChannel() = default;  // the mixer only holds a weak reference

void AudioChannel::attach(AudioMixer& mixer) { mixer.adopt(state_); }
bool AudioChannel::attached() const { return state_->attached; }

void AudioChannel::setClip(ClipPtr clip) {
    if (clip == state_->clip) return;
    state_->clip = std::move(clip);
    // Only the main voice is reset; one-shots sound on, and the new clip waits for play().
    state_->main = {};
}
const ClipPtr& AudioChannel::clip() const { return state_->clip; }

void AudioChannel::setVolume(float volume) {
    // NaN and infinity are ignored and keep the old volume; 1.5 becomes 1.
    if (std::isfinite(volume)) state_->volume = std::clamp(volume, 0.0f, 1.0f);
}
float AudioChannel::volume() const { return state_->volume; }
void AudioChannel::setLoop(bool loop) {
    state_->loop = loop;
    // Also set on the live voice, so the change reaches a clip already playing.
    state_->main.loop = loop;
}
bool AudioChannel::loop() const { return state_->loop; }

void AudioChannel::play() {
    // Reset before the checks, so a play() that cannot start still ends the previous sound. The
    // paused flag stays as it was.
    state_->main = {};
    if (!state_->attached || !state_->clip) return;
    state_->main.clip = state_->clip;
    state_->main.loop = state_->loop;
}

void AudioChannel::playOneShot(ClipPtr clip, float volumeScale) {
    if (!state_->attached || !clip || clip->frames() == 0) return;
    if (!std::isfinite(volumeScale)) volumeScale = 1.0f;
    auto& shots = state_->oneShots;
    // A beeper firing every frame must not pile up voices without bound; the oldest goes first.
    if (shots.size() >= AudioMixer::kMaxOneShotsPerChannel) shots.erase(shots.begin());
    shots.push_back({std::move(clip), 0, std::clamp(volumeScale, 0.0f, 4.0f), false});
}

void AudioChannel::stop() {
    state_->main = {};
    state_->oneShots.clear();
}

bool AudioChannel::isPlaying() const { return state_->attached && !state_->paused && state_->main.active(); }

bool AudioChannel::isAnyPlaying() const {
    return isPlaying() || (state_->attached && !state_->paused && !state_->oneShots.empty());
}

void AudioChannel::setPaused(bool paused) { state_->paused = paused; }
bool AudioChannel::paused() const { return state_->paused; }

double AudioChannel::time() const {
    // The cursor counts frames: 22050 gives 0.5 seconds.
    return state_->main.active() ? static_cast<double>(state_->main.cursor) / AudioClip::kSampleRate : 0.0;
}
std::size_t AudioChannel::oneShotCount() const { return state_->oneShots.size(); }

}  // namespace engine
