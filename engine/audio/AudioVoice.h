#pragma once
#include <cstddef>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// One clip being played: where it is, how loud, whether it wraps around.
struct AudioVoice {
    ClipPtr clip;
    std::size_t cursor = 0;  // frames already played
    float volumeScale = 1.0f;
    bool loop = false;

    bool active() const { return clip && clip->frames() > 0 && (loop || cursor < clip->frames()); }
};

// What a channel (and later the AudioSource component that owns one) plays. Shared between the
// channel and the mixer so that either may go first at shutdown.
struct AudioChannelState {
    ClipPtr clip;
    float volume = 1.0f;
    bool loop = false;
    bool paused = false;
    bool attached = false;
    AudioVoice main;  // the source's own clip: play(), stop(), isPlaying()
    std::vector<AudioVoice> oneShots;
};

}  // namespace engine
