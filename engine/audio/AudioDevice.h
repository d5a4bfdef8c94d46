#pragma once
// The speaker end of the mixer. The mixer renders each frame's samples on the main thread, in
// step with the game, and this device hands them to SDL's audio queue (SDL_QueueAudio); SDL's
// own thread drains that queue under SDL's lock, so no game state is ever touched off the main
// thread. When no device opens (headless runs never try; a machine without sound may fail) the
// device logs one line and swallows what it is given.
#include <cstddef>
#include <cstdint>

#include "engine/audio/AudioOutput.h"

namespace engine {

class AudioDevice final : public AudioOutput {
public:
    // When the queue is about to run dry (start-up, a slow frame) silence tops it up to the
    // cushion first, so one late frame costs one gap instead of a stutter every frame; above the
    // ceiling a block is dropped so latency cannot grow.
    static constexpr std::size_t kLowWaterFrames = 1024;   // ~23 ms, one device period
    static constexpr std::size_t kCushionFrames = 3072;    // ~70 ms
    static constexpr std::size_t kMaxQueuedFrames = 8820;  // 200 ms

    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() override;

    // Opens the default output as 44.1 kHz stereo float; false (and one log line) on failure.
    bool open();
    void close();
    bool isOpen() const { return device_ != 0; }

    void write(const float* stereo, std::size_t frames) override;
    std::size_t queuedFrames() const;
    std::size_t droppedFrames() const { return dropped_; }

private:
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    bool reported_ = false;
    std::size_t dropped_ = 0;
};

}  // namespace engine
