#pragma once
#include <cstddef>

namespace engine {

// Where the mixer sends what it renders: interleaved stereo float frames at AudioClip::kSampleRate.
// The SDL device is one; tests capture into memory with another.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void write(const float* stereo, std::size_t frames) = 0;
};

}  // namespace engine
