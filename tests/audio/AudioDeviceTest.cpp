#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "AudioTestUtil.h"

namespace engine {
namespace {

// SDL reads the driver name when the audio subsystem starts, so each test picks its own.
struct DriverScope {
    explicit DriverScope(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    ~DriverScope() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(AudioDevice, NoDeviceMeansSilenceNotACrash) {
    DriverScope d("no_such_driver");
    AudioDevice device;
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.isOpen());
    AudioMixer mixer;
    mixer.setOutput(&device);
    AudioChannel s(mixer);
    s.setClip(test::constantClip(0.2, 0.5f));
    s.play();
    mixer.advance(0.1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(device.queuedFrames(), 0u);
    mixer.advance(0.1);
    EXPECT_FALSE(s.isPlaying()) << "the clock is the game's, not the device's";
}

TEST(AudioDevice, QueuesWhatTheMixerRendersWithinItsLatencyCeiling) {
    DriverScope d("dummy");
    AudioDevice device;
    if (!device.open()) GTEST_SKIP() << "this SDL build has no dummy audio driver";
    AudioMixer mixer;
    mixer.setOutput(&device);
    AudioChannel s(mixer);
    s.setClip(test::constantClip(2.0, 0.5f));
    s.play();
    mixer.advance(1.0 / 60);
    EXPECT_GE(device.queuedFrames(), 735u);
    for (int i = 0; i < 120; ++i) mixer.advance(1.0 / 60);  // much faster than the device drains
    EXPECT_LE(device.queuedFrames(), AudioDevice::kMaxQueuedFrames);
    EXPECT_GT(device.droppedFrames(), 0u);
    device.close();
    EXPECT_FALSE(device.isOpen());
    mixer.advance(0.1);  // writing to a closed device is harmless
}

}  // namespace
}  // namespace engine
