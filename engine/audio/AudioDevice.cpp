/*
 * Sends stereo float audio to SDL's output queue. open() must succeed before write() has any
 * effect; without a device, blocks are ignored. close() may be called repeatedly and undoes just
 * what was opened.
 */
#include "engine/audio/AudioDevice.h"

#include <vector>

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Spdlog.h"

namespace engine {

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open() {
    if (device_) return true;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // Both failure paths share reported_, so repeated attempts warn once.
            if (!reported_) spdlog::warn("audio: no sound ({}); playing silently", SDL_GetError());
            reported_ = true;
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queue mode
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants behind the queue.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (!reported_) spdlog::warn("audio: cannot open an output device ({}); playing silently", SDL_GetError());
        reported_ = true;
        // Undoes the init, so the next open() starts from the beginning.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    // SDL opens devices paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device_, 0);
    spdlog::info("audio: output open on '{}'", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
    return true;
}

void AudioDevice::close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

std::size_t AudioDevice::queuedFrames() const {
    // SDL counts bytes, and a stereo frame takes 8: 8192 bytes are 1024 frames.
    return device_ ? SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)) : 0;
}

void AudioDevice::write(const float* stereo, std::size_t frames) {
    if (!device_ || !stereo || frames == 0) return;
    const std::size_t queued = queuedFrames();
    // A block that does not fit is dropped whole, which limits the delay.
    if (queued + frames > kMaxQueuedFrames) {
        dropped_ += frames;
        return;
    }
    if (queued < kLowWaterFrames) {
        // Silence goes in ahead of the block to refill a nearly empty queue. kCushionFrames must
        // not be below kLowWaterFrames, or this unsigned subtraction could wrap.
        const std::vector<float> pad((kCushionFrames - queued) * 2, 0.0f);
        SDL_QueueAudio(device_, pad.data(), static_cast<Uint32>(pad.size() * sizeof(float)));
    }
    SDL_QueueAudio(device_, stereo, static_cast<Uint32>(frames * 2 * sizeof(float)));
}

}  // namespace engine
