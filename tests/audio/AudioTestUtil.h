#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"

namespace engine::test {

// A clip of `seconds` holding one constant value: easy to recognise in a mix.
inline ClipPtr constantClip(double seconds, float value, const char* name = "Const") {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * AudioClip::kSampleRate));
    return std::make_shared<const AudioClip>(name, 1, std::vector<float>(frames, value));
}

// Keeps everything the mixer renders.
struct CaptureOutput : AudioOutput {
    std::vector<float> samples;  // interleaved stereo
    void write(const float* stereo, std::size_t frames) override { samples.insert(samples.end(), stereo, stereo + frames * 2); }
    std::size_t frames() const { return samples.size() / 2; }
    float left(std::size_t f) const { return samples[f * 2]; }
    float right(std::size_t f) const { return samples[f * 2 + 1]; }
};

}  // namespace engine::test
