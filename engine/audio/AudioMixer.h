#pragma once
// Owns the playing state of every channel. Time only moves when the frame loop calls advance(),
// so "is it still playing" reads the same headless or windowed and replays deterministically.
// Everything here runs on the main thread; the device only ever receives finished sample blocks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioVoice.h"

namespace engine {

class AudioOutput;

class AudioMixer {
public:
    static constexpr std::size_t kMaxOneShotsPerChannel = 16;
    // After a long hitch only the most recent quarter second is rendered; the rest is skipped
    // rather than queued late.
    static constexpr std::size_t kMaxRenderFrames = AudioClip::kSampleRate / 4;

    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;
    ~AudioMixer();

    // Call once per frame with *unscaled* real frame time: music, the typewriter and the result
    // jingle keep sounding while the game clock stands at time scale 0. Negative or non-finite
    // steps are ignored.
    void advance(double dt);

    // Global volume (0..1) and mute, as the menu's sound switch uses them. They change what is
    // heard, not what is playing: isPlaying() and positions move on while muted.
    void setMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // nullptr (the default) renders nothing at all: the headless case.
    void setOutput(AudioOutput* output) { output_ = output; }
    AudioOutput* output() const { return output_; }

    double time() const { return time_; }  // seconds advanced so far
    std::size_t channelCount() const;      // channels still alive
    std::size_t activeVoiceCount() const;  // main clips and one-shots sounding right now

    // Used by AudioChannel; the mixer keeps only a weak reference.
    std::shared_ptr<AudioChannelState> addChannel();
    void adopt(const std::shared_ptr<AudioChannelState>& state);

private:
    void step(std::size_t frames, float* out);

    double time_ = 0.0;
    std::int64_t frame_ = 0;
    float masterVolume_ = 1.0f;
    bool muted_ = false;
    AudioOutput* output_ = nullptr;
    std::vector<std::weak_ptr<AudioChannelState>> channels_;
    std::vector<float> buffer_;
};

}  // namespace engine
