// AudioSource in a running world: how long it reports playing, what disabling and muting do, and
// how scene data names its clip.
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// The mixer runs in whole samples: 735 per frame of 1/60 s.
constexpr std::size_t kSamplesPerFrame = AudioClip::kSampleRate / 60;

// A world with one object carrying one AudioSource, driven by hand through world.frame(). The
// module is created without a sound device, so the tests depend on the clock alone. The world
// takes over the module, and the raw pointers below are only for access; they must not be deleted
// here.
class AudioSourceWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so registration has to tolerate being repeated within one
        // process.
        registerAudioComponents();
        audio = world.addModule(std::make_unique<AudioModule>(IRONYARD_AUDIO_DATA, false));
        speaker = world.createObject("Speaker");
        source = speaker->addComponent<AudioSource>();
    }
    AudioClipRef clip(const std::string& name) {
        std::string err;
        AudioClipRef ref{name, audio->findClip(name, err)};
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns a clip. A missing clip is recorded as a failure and the test carries on with an
        // empty reference.
        EXPECT_TRUE(ref.ptr) << err;
        return ref;
    }
    // Frames, from play(), after which the source still reads playing.
    int framesPlaying(int limit = 2000) {
        int n = 0;
        // The frame in which the source stops is not counted. The limit keeps a source that never
        // stops, such as a looping one, from hanging the test.
        while (source->isPlaying() && n < limit) {
            world.frame(kDt);
            if (source->isPlaying()) ++n;
            else break;
        }
        return n;
    }

    World world;
    AudioModule* audio = nullptr;
    Object* speaker = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceWorld, PlaysForTheClipLengthAndNotAfter) {
    for (const char* name : {"Beep", "ButtonTap", "Punch", "WireCut", "Unlock"}) {
        SCOPED_TRACE(name);
        source->setClip(clip(name));
        // Zero frames would make the unsigned frames - 1 below wrap round to a huge number.
        ASSERT_GT(source->clipPtr()->frames(), 0u);
        source->play();
        EXPECT_TRUE(source->isPlaying());
        // Playing after frame k while k * 735 samples have not reached the clip's end.
        const auto frames = source->clipPtr()->frames();
        // The minus one handles clips that end exactly on a frame boundary: 1470 samples are used
        // up after frame 2, so only frame 1 counts, and 1469 / 735 = 1. With 1471 samples frame 2
        // still plays, and 1470 / 735 = 2.
        const int expected = static_cast<int>((frames - 1) / kSamplesPerFrame);
        EXPECT_EQ(framesPlaying(), expected);
        EXPECT_FALSE(source->isPlaying());
        // One more frame after the end shows that the source does not start again by itself.
        world.frame(kDt);
        EXPECT_FALSE(source->isPlaying());
    }
}

// Without a sound device nothing is heard, so the synthesised samples are never made: the source
// still plays for the clip's length.
TEST_F(AudioSourceWorld, WithoutADeviceTheMusicIsNeverSynthesised) {
    ASSERT_FALSE(audio->hasDevice());
    source->setClip(clip("MenuMusic"));
    source->loop = true;
    source->play();
    for (int i = 0; i < 30; ++i) world.frame(kDt);
    EXPECT_TRUE(source->isPlaying());
    // Length and frame count are known without samples, so play and loop timing work. Reading the
    // samples before this check would create them and defeat it.
    EXPECT_FALSE(source->clipPtr()->hasSamples());
    EXPECT_GT(source->clipPtr()->length(), 10.0);
}

TEST_F(AudioSourceWorld, RealTimeDrivesItWhileTheGameClockStands) {
    // With the time scale at zero the game clock stands still, yet the count must equal the one at
    // normal speed.
    world.time().setTimeScale(0);
    source->setClip(clip("Beep"));
    source->play();
    const int expected = static_cast<int>((source->clipPtr()->frames() - 1) / kSamplesPerFrame);
    EXPECT_EQ(framesPlaying(), expected);
}

TEST_F(AudioSourceWorld, LoopingPlaysPastItsLengthUntilStopped) {
    source->setClip(clip("Beep"));
    source->loop = true;
    source->play();
    // Three full lengths in frames, plus two to make up for the truncation: a clip of 0.11 s gives
    // 19.8, cut to 19, so 21 frames.
    const int beyond = static_cast<int>(3 * source->clipPtr()->length() / kDt) + 2;
    for (int i = 0; i < beyond; ++i) world.frame(kDt);
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceWorld, FieldsWrittenDirectlyTakeEffect) {
    // The console's `set` writes fields, not setters: a clip swapped that way stops the old one.
    source->setClip(clip("Alarm"));
    source->play();
    world.frame(kDt);
    ASSERT_TRUE(source->isPlaying());
    source->clip = clip("Beep");
    // Writing the field does not go through setClip(), so the swap is checked after the next
    // frame. The old clip stops, but the new one needs its own play().
    world.frame(kDt);
    EXPECT_FALSE(source->isPlaying());
    source->play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceWorld, DisablingStopsAndPlayOnAwakeRestartsOnEnable) {
    source->setClip(clip("Alarm"));
    source->play();
    world.frame(kDt);
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->play();  // a disabled source stays quiet
    EXPECT_FALSE(source->isPlaying());
    source->setEnabled(true);
    EXPECT_FALSE(source->isPlaying()) << "without playOnAwake enabling does not play";

    source->playOnAwake = true;
    // Switching the object off and on enables the source again, this time with playOnAwake set. No
    // frame has run since, so the playback time is exactly zero.
    speaker->setActive(false);
    speaker->setActive(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->playbackTime(), 0.0);
}

TEST_F(AudioSourceWorld, MuteAndTheSoundSwitchKeepTheClock) {
    source->setClip(clip("Beep"));
    // Both ways of silencing are on at once, the source's own and the module's, and the frame
    // count must still match an audible run.
    source->mute = true;
    audio->setMuted(true);
    source->play();
    const int expected = static_cast<int>((source->clipPtr()->frames() - 1) / kSamplesPerFrame);
    EXPECT_EQ(framesPlaying(), expected);
    EXPECT_TRUE(audio->muted());
}

TEST_F(AudioSourceWorld, OneShotsDoNotCountAsTheSourcePlaying) {
    source->setClip(clip("Alarm"));
    // The source's own clip was set but play() was not called, so only the one-shot runs.
    // isPlaying() covers the source's clip, isAnyPlaying() one-shots too. The 60 frames below give
    // Punch one second to finish.
    source->playOneShot(clip("Punch"), 0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isAnyPlaying());
    for (int i = 0; i < 60; ++i) world.frame(kDt);
    EXPECT_FALSE(source->isAnyPlaying());
}

// Scene data names clips; the loader finds them in the module's library.
class AudioSourceScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerAudioComponents();
        world.addModule(std::make_unique<AudioModule>(IRONYARD_AUDIO_DATA, false));
        dir = fs::temp_directory_path() / ("audio_scene_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Wraps the given component JSON in a scene with a single object and returns the file's path.
    // The text is pasted in unescaped, so it must be valid JSON. Each call overwrites the same
    // file.
    std::string write(const std::string& components) {
        fs::path f = dir / "Scene.json";
        std::ofstream(f) << R"({"format": 1, "name": "S", "objects": [{"name": "Speaker", "components": [)" << components << "]}]}";
        return f.string();
    }
    World world;
    fs::path dir;
};

TEST_F(AudioSourceScene, ClipNamedInDataPlaysOnAwake) {
    ErrorList errors;
    ASSERT_TRUE(SceneLoader::loadSceneFile(world, write(R"({"type": "AudioSource", "clip": "LevelResult", "playOnAwake": true, "volume": 0.5})"), errors))
        << errors.joined();
    auto* s = world.findComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->clipPtr());
    EXPECT_EQ(s->clipPtr()->name(), "LevelResult");
    EXPECT_FLOAT_EQ(s->getVolume(), 0.5f);
    // No frame has been run, so playOnAwake must take effect during loading itself.
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceScene, MissingClipIsALoadErrorNamingIt) {
    for (const char* bad : {"NoSuchSound", "../audio/Beep"}) {
        SCOPED_TRACE(bad);
        ErrorList errors;
        std::string comp = std::string(R"({"type": "AudioSource", "clip": ")") + bad + "\"}";
        EXPECT_FALSE(SceneLoader::loadSceneFile(world, write(comp), errors));
        EXPECT_NE(errors.joined().find(bad), std::string::npos) << errors.joined();
        // A failed load must leave no AudioSource behind. The same world is used for the next
        // name, so a leftover would show up there too.
        EXPECT_EQ(world.findComponent<AudioSource>(true), nullptr);
    }
}

}  // namespace
