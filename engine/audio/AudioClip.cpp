/*
 * Builds clips from ready samples or from a render function that runs on first read. Either way
 * the frame count is fixed at construction.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Any channel count but 2 becomes mono. Seven stereo samples make 3 frames, and the seventh is
// cut.
AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), samples_(std::move(samples)) {
    frames_ = samples_.size() / static_cast<std::size_t>(channels_);
    samples_.resize(frames_ * static_cast<std::size_t>(channels_));
}

AudioClip::AudioClip(std::string name, int channels, std::size_t frames, Render render)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), frames_(frames), render_(std::move(render)) {}

// Must run only through samples(), whose call_once keeps threads from rendering twice.
void AudioClip::renderNow() const {
    samples_ = render_();
    samples_.resize(frames_ * static_cast<std::size_t>(channels_), 0.0f);
    renderedDone_ = true;
}

std::shared_ptr<const AudioClip> AudioClip::makeSilent(std::string name, double seconds) {
    // Rounds to the nearest frame; a negative length gives an empty clip.
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * kSampleRate + 0.5);
    return std::make_shared<const AudioClip>(std::move(name), 1, std::vector<float>(frames, 0.0f));
}

ClipResult ClipResult::failure(std::string name, std::string line) {
    ClipResult r{AudioClip::makeSilent(std::move(name)), {}};
    r.errors.addRaw(std::move(line));
    return r;
}

float AudioClip::peak() const {
    float p = 0.0f;
    // Reads through samples(), so this triggers a pending synthesis.
    for (float s : samples()) p = std::max(p, std::fabs(s));
    return p;
}

}  // namespace engine
