#pragma once
// A decoded sound: float samples at the engine's one sample rate, mono or interleaved stereo.
// Clips are immutable once built and shared between every source that plays them. A synthesised
// clip knows its length at once but makes its samples only when they are first read, so a run
// without a sound device (which never reads them) never pays for the synthesis.
#include "engine/core/ErrorList.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Everything is mixed at this rate; loaders resample to it.
    static constexpr int kSampleRate = 44100;

    // `samples` is interleaved when channels == 2. A trailing partial frame is dropped.
    AudioClip(std::string name, int channels, std::vector<float> samples);
    // Samples made on first read by `render`, which must give frames × channels of them (fewer are
    // padded with silence, more are cut).
    using Render = std::function<std::vector<float>()>;
    AudioClip(std::string name, int channels, std::size_t frames, Render render);

    // A clip of zeros: what a missing or broken sound becomes, so the game plays on.
    static std::shared_ptr<const AudioClip> makeSilent(std::string name, double seconds = kSilentLength);
    static constexpr double kSilentLength = 0.1;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return kSampleRate; }
    std::size_t frames() const { return frames_; }
    double length() const { return static_cast<double>(frames_) / kSampleRate; }
    const std::vector<float>& samples() const {
        if (render_) std::call_once(rendered_, [this] { renderNow(); });
        return samples_;
    }
    // Whether the samples exist yet (a synthesised clip that nothing has read has none).
    bool hasSamples() const { return !render_ || renderedDone_; }

    // Sample of one channel; a mono clip answers the same value for both channels.
    float sample(std::size_t frame, int channel) const {
        const auto& s = samples();
        return channels_ == 1 ? s[frame] : s[frame * 2 + (channel & 1)];
    }

    // Largest absolute sample; 0 for a silent clip.
    float peak() const;

private:
    void renderNow() const;

    std::string name_;
    int channels_;
    std::size_t frames_;
    mutable std::vector<float> samples_;
    Render render_;
    mutable std::once_flag rendered_;
    mutable bool renderedDone_ = false;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// Outcome of loading one clip. On failure `clip` is still a usable silent clip and `errors` holds
// every mistake found, each "file: what is wrong" (or "file: /json/pointer: what is wrong" for
// descriptions).
struct ClipResult {
    ClipPtr clip;
    ErrorList errors;
    bool ok() const { return errors.empty(); }

    // A silent clip and one complete error line.
    static ClipResult failure(std::string name, std::string line);
};

}  // namespace engine
