#pragma once
// One sound source: a clip, a volume, a loop switch, and any number of overlapping one-shots.
// This is what the AudioSource component wraps. It holds its settings even before it is
// attached to a mixer (a component is built from scene data first); an unattached or detached
// channel keeps its settings but plays nothing.
#include <cstddef>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioMixer;
struct AudioChannelState;

class AudioChannel {
public:
    AudioChannel();
    explicit AudioChannel(AudioMixer& mixer);
    AudioChannel(AudioChannel&&) noexcept;
    AudioChannel& operator=(AudioChannel&&) noexcept;
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;
    ~AudioChannel();  // silences everything this channel was playing

    void attach(AudioMixer& mixer);
    bool attached() const;

    // Setting a different clip stops the one playing (what you hear is always the clip you
    // read back); setting the same clip again leaves it playing.
    void setClip(ClipPtr clip);
    const ClipPtr& clip() const;

    void setVolume(float volume);  // clamped to 0..1; also scales one-shots already sounding
    float volume() const;
    void setLoop(bool loop);
    bool loop() const;

    // Starts the clip from the beginning, also when it is already playing.
    void play();
    // Plays `clip` once on top of whatever sounds; the channel's own clip is not changed and
    // isPlaying() does not count it. volumeScale multiplies the channel volume (0..4).
    void playOneShot(ClipPtr clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void stop();
    // True from play() for exactly the clip's length (for ever when looping), then false.
    // Only the channel's own clip counts; a paused channel reads false.
    bool isPlaying() const;
    // True while the clip or any one-shot is sounding.
    bool isAnyPlaying() const;

    // Holds the position (the pause screen switches the level's source off and on).
    void setPaused(bool paused);
    bool paused() const;

    // Seconds into the current clip, 0 when stopped.
    double time() const;
    std::size_t oneShotCount() const;

private:
    std::shared_ptr<AudioChannelState> state_;
};

}  // namespace engine
