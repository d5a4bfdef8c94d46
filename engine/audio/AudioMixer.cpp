/*
 * Moves every playing voice forward by the elapsed time and mixes what is audible into one stereo
 * block for the output. advance() turns seconds into a whole number of frames, drops dead
 * channels, and calls step() with a buffer, or with null when nobody listens; step() applies the
 * volumes and lets runVoice() add each voice. Cursors move by the same number of frames on either
 * route, so playing state does not depend on sound being heard.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioOutput.h"

namespace engine {
namespace {

// Plays `frames` of a voice into `out` (stereo, may be null for a silent step) and moves it on.
void runVoice(AudioVoice& v, float gain, std::size_t frames, float* out) {
    const AudioClip& clip = *v.clip;
    const std::size_t len = clip.frames();
    if (!out || gain <= 0.0f) {
        // The silent route must land where the audible one would. With 1000 frames, a cursor at
        // 900 and 250 to go, a loop ends at 150 and a single pass stops at 1000.
        v.cursor = v.loop ? (v.cursor + frames) % len : std::min(len, v.cursor + frames);
        return;
    }
    std::size_t done = 0;
    while (done < frames) {
        if (v.cursor >= len) {
            if (!v.loop) return;
            v.cursor = 0;
        }
        // Copies up to the end of the request or of the clip, whichever is nearer; a short loop
        // goes round several times within one block.
        const std::size_t n = std::min(frames - done, len - v.cursor);
        float* o = out + done * 2;
        if (clip.channels() == 1) {
            const float* s = clip.samples().data() + v.cursor;
            for (std::size_t i = 0; i < n; ++i) {
                o[i * 2] += s[i] * gain;
                o[i * 2 + 1] += s[i] * gain;
            }
        } else {
            const float* s = clip.samples().data() + v.cursor * 2;
            for (std::size_t i = 0; i < n * 2; ++i) o[i] += s[i] * gain;
        }
        v.cursor += n;
        done += n;
    }
    if (v.loop && v.cursor >= len) v.cursor = 0;
}

}  // namespace

AudioMixer::~AudioMixer() {
    // Channel states can outlive the mixer. Clearing the flag lets another mixer adopt them, since
    // adopt() turns away a state still marked as attached.
    for (auto& w : channels_)
        if (auto s = w.lock()) s->attached = false;
}

std::shared_ptr<AudioChannelState> AudioMixer::addChannel() {
    auto s = std::make_shared<AudioChannelState>();
    adopt(s);
    return s;
}

void AudioMixer::adopt(const std::shared_ptr<AudioChannelState>& state) {
    if (!state || state->attached) return;
    state->attached = true;
    channels_.push_back(state);
}

void AudioMixer::setMasterVolume(float volume) {
    if (std::isfinite(volume)) masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::advance(double dt) {
    if (!std::isfinite(dt) || dt <= 0.0) return;
    time_ += dt;
    // Frames come from the running total, so many small steps add up to exactly the same
    // sample count as one big one and a clip ends on the frame it should.
    const auto target = static_cast<std::int64_t>(std::llround(time_ * AudioClip::kSampleRate));
    // Steps shorter than a frame are not lost: at 44.1 kHz two steps of 0.00001 s reach 0.441 and
    // then 0.882 frames, so the first yields none and the second yields one.
    const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(0, target - frame_));
    frame_ = target;
    if (frames == 0) return;

    channels_.erase(std::remove_if(channels_.begin(), channels_.end(), [](const auto& w) { return w.expired(); }),
                    channels_.end());
    if (!output_) {
        step(frames, nullptr);
        return;
    }
    const std::size_t heard = std::min(frames, kMaxRenderFrames);
    // The older part runs first and silently, leaving cursors right for the audible part. A
    // one-second hitch skips 33075 frames and renders 11025.
    if (frames > heard) step(frames - heard, nullptr);
    buffer_.assign(heard * 2, 0.0f);
    step(heard, buffer_.data());
    // Clamping waits until all voices are summed, because overlapping voices can exceed full
    // scale.
    for (float& s : buffer_) s = std::clamp(s, -1.0f, 1.0f);
    output_->write(buffer_.data(), heard);
}

void AudioMixer::step(std::size_t frames, float* out) {
    const float master = muted_ ? 0.0f : masterVolume_;
    for (auto& w : channels_) {
        auto ch = w.lock();
        // Skipping a paused channel freezes its cursors, so it resumes where it stopped.
        if (!ch || ch->paused) continue;
        const float gain = master * ch->volume;
        ch->main.loop = ch->loop;  // switching loop off lets the current pass finish
        if (ch->main.active()) runVoice(ch->main, gain * ch->main.volumeScale, frames, out);
        for (auto& v : ch->oneShots)
            if (v.active()) runVoice(v, gain * v.volumeScale, frames, out);
        std::erase_if(ch->oneShots, [](const AudioVoice& v) { return !v.active(); });
    }
}

std::size_t AudioMixer::channelCount() const {
    return static_cast<std::size_t>(std::count_if(channels_.begin(), channels_.end(), [](const auto& w) { return !w.expired(); }));
}

std::size_t AudioMixer::activeVoiceCount() const {
    std::size_t n = 0;
    for (const auto& w : channels_) {
        auto ch = w.lock();
        if (!ch || ch->paused) continue;
        n += ch->main.active() ? 1 : 0;
        n += static_cast<std::size_t>(std::count_if(ch->oneShots.begin(), ch->oneShots.end(), [](const AudioVoice& v) { return v.active(); }));
    }
    return n;
}

}  // namespace engine
