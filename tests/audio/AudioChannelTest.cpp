/*
 * Plays clips through channels on a mixer and checks timing, state and mixed samples. Time passes
 * only when a test calls advance on the mixer, so results do not depend on a clock or a sound
 * device. Where the sound itself matters, a capturing output is attached first and its samples are
 * read back afterwards. The later tests cover channels without a mixer, either side ending first,
 * moved channels and unusable time steps.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioMixer.h"
#include "AudioTestUtil.h"

namespace engine {
namespace {

using test::CaptureOutput;
using test::constantClip;

// The mixer is declared before the channel that is built on it, so it is constructed first and
// destroyed last.
struct ChannelTest : ::testing::Test {
    AudioMixer mixer;
    AudioChannel source{mixer};
    ClipPtr half = constantClip(0.5, 0.5f, "Half");  // 0.5 s long
};

class PlayLengthTest : public ::testing::TestWithParam<double> {};

// Frame steps a game really runs at, plus an awkward one that never lands on the clip's end.
INSTANTIATE_TEST_SUITE_P(FrameSteps, PlayLengthTest, ::testing::Values(1.0 / 60, 1.0 / 30, 0.1, 0.037, 0.25));

TEST_P(PlayLengthTest, PlaysForExactlyTheClipLengthThenStops) {
    AudioMixer mixer;
    AudioChannel source(mixer);
    source.setClip(constantClip(0.5, 0.5f));
    source.play();
    ASSERT_TRUE(source.isPlaying());
    const double step = GetParam();
    // The number of steps that reaches 0.5 s, for example 14 for 0.037, where 13 steps end at
    // 0.481 s and 14 at 0.518 s. The small subtraction keeps a quotient such as 30.000000001 from
    // rounding up to 31.
    const int steps = static_cast<int>(std::ceil(0.5 / step - 1e-9));
    // Three more steps after the end show that the clip stays stopped.
    for (int i = 1; i <= steps + 3; ++i) {
        mixer.advance(step);
        const double t = i * step;
        if (t < 0.5 - 1e-6) EXPECT_TRUE(source.isPlaying()) << "stopped early at " << t << " s";
        else EXPECT_FALSE(source.isPlaying()) << "still playing at " << t << " s";
    }
}

TEST_F(ChannelTest, PlayRestartsFromTheBeginning) {
    source.setClip(half);
    source.play();
    mixer.advance(0.3);
    EXPECT_NEAR(source.time(), 0.3, 1e-4);
    source.play();
    // The position is back at zero at once, before the next advance.
    EXPECT_EQ(source.time(), 0.0);
    mixer.advance(0.3);
    EXPECT_TRUE(source.isPlaying()) << "0.6 s after the first play, but only 0.3 s after the restart";
    mixer.advance(0.2);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(ChannelTest, NothingPlaysWithoutAClipOrAfterStop) {
    // There is no clip yet, so play has nothing to start and must simply do nothing.
    source.play();
    EXPECT_FALSE(source.isPlaying());
    source.setClip(half);
    source.play();
    source.playOneShot(half);
    // Stop ends the one-shots along with the clip, as the count of zero below confirms.
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.isAnyPlaying());
    EXPECT_EQ(source.oneShotCount(), 0u);
}

TEST_F(ChannelTest, OneShotsOverlapWithoutTouchingTheClipOrIsPlaying) {
    const ClipPtr beep = constantClip(0.2, 0.25f, "Beep");
    source.setClip(half);
    source.playOneShot(beep);
    mixer.advance(0.1);
    source.playOneShot(beep);
    source.playOneShot(beep, 0.5f);
    EXPECT_EQ(source.clip(), half);
    EXPECT_FALSE(source.isPlaying()) << "one-shots are not the source's clip";
    EXPECT_TRUE(source.isAnyPlaying());
    EXPECT_EQ(source.oneShotCount(), 3u);
    mixer.advance(0.1);  // the first ends
    // At 0.2 s the first beep is over, while the two started at 0.1 s have another 0.1 s to go.
    EXPECT_EQ(source.oneShotCount(), 2u);
    mixer.advance(0.1);
    EXPECT_EQ(source.oneShotCount(), 0u);
    EXPECT_FALSE(source.isAnyPlaying());
}

TEST_F(ChannelTest, OverlappingOneShotsAreMixedTogether) {
    CaptureOutput out;
    mixer.setOutput(&out);
    const ClipPtr beep = constantClip(0.2, 0.25f, "Beep");
    source.setVolume(0.8f);
    source.playOneShot(beep);
    mixer.advance(0.1);
    source.playOneShot(beep, 0.5f);
    // The first beep sounds from 0 to 0.2 s and the second from 0.1 to 0.3 s. The capture ends at
    // 0.25 s, so it holds a stretch with each beep alone and one with both.
    mixer.advance(0.05);
    mixer.advance(0.1);
    // Turns a time in seconds into the captured left sample at that moment.
    const auto at = [&](double t) { return out.left(static_cast<std::size_t>(t * AudioClip::kSampleRate)); };
    EXPECT_NEAR(at(0.05), 0.25f * 0.8f, 1e-6);
    // Clip level times source volume gives 0.2, and the second beep at half scale adds 0.1, so the
    // sum is 0.3.
    EXPECT_NEAR(at(0.15), 0.25f * 0.8f + 0.25f * 0.8f * 0.5f, 1e-6);
    EXPECT_NEAR(at(0.22), 0.25f * 0.8f * 0.5f, 1e-6) << "the first beep has ended, the second goes on";
    EXPECT_EQ(out.left(100), out.right(100)) << "a mono clip sounds on both sides";
}

TEST_F(ChannelTest, OneShotsPerSourceAreCapped) {
    const ClipPtr beep = constantClip(1.0, 0.1f);
    // Time does not advance here, so none of the beeps can end and only the cap keeps the count
    // down.
    for (int i = 0; i < 100; ++i) source.playOneShot(beep);
    EXPECT_EQ(source.oneShotCount(), AudioMixer::kMaxOneShotsPerChannel);
}

TEST_F(ChannelTest, LoopKeepsPlayingUntilSwitchedOff) {
    source.setClip(half);
    source.setLoop(true);
    source.play();
    for (int i = 0; i < 200; ++i) {
        mixer.advance(0.037);
        ASSERT_TRUE(source.isPlaying()) << "after " << i << " steps";
    }
    // The position within the current pass, not the total time: 200 steps make 7.4 s, which is 14
    // passes and 0.4 s. The next step then stops 0.01 s before the end of the pass and the one
    // after goes 0.01 s beyond it.
    const double posInPass = source.time();
    source.setLoop(false);
    mixer.advance(0.5 - posInPass - 0.01);
    EXPECT_TRUE(source.isPlaying()) << "the current pass finishes";
    mixer.advance(0.02);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(ChannelTest, LoopedClipWrapsSeamlesslyInTheMix) {
    CaptureOutput out;
    mixer.setOutput(&out);
    // A loop of 100 frames in which each sample tells its own position, so a dropped, repeated or
    // blended frame at the join shows up. The 300 frames checked contain two joins, at 100 and
    // 200.
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100.0f;
    source.setClip(std::make_shared<const AudioClip>("Ramp", 1, ramp));
    source.setLoop(true);
    source.play();
    mixer.advance(1.0 / 60);
    ASSERT_GT(out.frames(), 300u);
    for (std::size_t f = 0; f < 300; ++f) ASSERT_FLOAT_EQ(out.left(f), ramp[f % 100]) << "frame " << f;
}

TEST_F(ChannelTest, SettingTheSameClipKeepsItPlayingAnotherClipStopsIt) {
    // The typewriter sets its clip before every letter and plays only when nothing plays.
    source.setClip(half);
    source.play();
    mixer.advance(0.1);
    source.setClip(half);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.1, 1e-4);
    source.setClip(constantClip(0.5, 0.1f, "Other"));
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(ChannelTest, PausingHoldsThePosition) {
    source.setClip(half);
    source.play();
    mixer.advance(0.2);
    source.setPaused(true);
    EXPECT_FALSE(source.isPlaying());
    // Far longer than the clip, so a pause that let time run on would have ended it.
    mixer.advance(5.0);
    source.setPaused(false);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.2, 1e-4);
    // The remaining 0.3 s of the clip, counted from the held position of 0.2 s.
    mixer.advance(0.3);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(ChannelTest, VolumeIsClampedAndBadValuesIgnored) {
    source.setVolume(3.0f);
    EXPECT_EQ(source.volume(), 1.0f);
    source.setVolume(-1.0f);
    EXPECT_EQ(source.volume(), 0.0f);
    source.setVolume(0.3f);
    // Clamping cannot bring a NaN into range, so the last good volume stays.
    source.setVolume(std::nanf(""));
    EXPECT_EQ(source.volume(), 0.3f);
}

TEST_F(ChannelTest, MuteSilencesTheMixButTimeGoesOn) {
    CaptureOutput out;
    mixer.setOutput(&out);
    source.setClip(half);
    source.play();
    mixer.setMuted(true);
    mixer.advance(0.25);
    EXPECT_TRUE(source.isPlaying());
    for (float s : out.samples) ASSERT_EQ(s, 0.0f);
    mixer.setMuted(false);
    mixer.setMasterVolume(0.5f);
    mixer.advance(0.1);
    // The clip's 0.5 times the master volume of 0.5.
    EXPECT_NEAR(out.samples.back(), 0.25f, 1e-6);
    // Brings the total to 0.5 s, with the muted 0.25 s counted in.
    mixer.advance(0.15);
    EXPECT_FALSE(source.isPlaying()) << "muting did not hold the clip back";
}

TEST(ChannelLifetime, UnattachedChannelKeepsSettingsButNeverPlays) {
    AudioChannel loose;
    loose.setClip(constantClip(0.5, 0.5f));
    loose.setVolume(0.4f);
    // Without a mixer both calls have no effect, yet clip and volume are kept and apply once
    // attach gives the channel a mixer.
    loose.play();
    loose.playOneShot(constantClip(0.1, 0.5f));
    EXPECT_FALSE(loose.isAnyPlaying());
    AudioMixer mixer;
    loose.attach(mixer);
    EXPECT_FLOAT_EQ(loose.volume(), 0.4f);
    loose.play();
    EXPECT_TRUE(loose.isPlaying());
    mixer.advance(0.5);
    EXPECT_FALSE(loose.isPlaying());
}

TEST(ChannelLifetime, MixerAndChannelMayEndInEitherOrder) {
    auto mixer = std::make_unique<AudioMixer>();
    auto a = std::make_unique<AudioChannel>(*mixer);
    AudioChannel b(*mixer);
    a->setClip(constantClip(1.0, 0.5f));
    a->play();
    b.setClip(constantClip(1.0, 0.5f));
    b.play();
    EXPECT_EQ(mixer->channelCount(), 2u);
    a.reset();
    // The counts are read after an advance with the first channel already gone, so the mixer must
    // no longer reach for it.
    mixer->advance(0.1);
    EXPECT_EQ(mixer->channelCount(), 1u);
    EXPECT_EQ(mixer->activeVoiceCount(), 1u);
    mixer.reset();
    EXPECT_FALSE(b.isPlaying()) << "nothing advances a channel whose mixer is gone";
    // Nothing is checked after these calls: they only have to be harmless once the mixer has been
    // destroyed.
    b.play();
    b.stop();
}

TEST(ChannelLifetime, MovedChannelKeepsPlaying) {
    AudioMixer mixer;
    AudioChannel a(mixer);
    a.setClip(constantClip(0.5, 0.5f));
    a.play();
    // The mixer has to follow the channel to its new place, and the position carries on without a
    // restart.
    AudioChannel b(std::move(a));
    mixer.advance(0.25);
    EXPECT_TRUE(b.isPlaying());
    EXPECT_NEAR(b.time(), 0.25, 1e-4);
    mixer.advance(0.25);
    EXPECT_FALSE(b.isPlaying());
}

TEST(Mixer, IgnoresBadTimeSteps) {
    AudioMixer mixer;
    AudioChannel s(mixer);
    s.setClip(constantClip(0.5, 0.5f));
    s.play();
    mixer.advance(-1.0);
    mixer.advance(std::nan(""));
    // A negative, NaN or infinite step is dropped whole: the clock stays at exactly zero and the
    // clip goes on.
    mixer.advance(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(mixer.time(), 0.0);
}

TEST(Mixer, AHitchRendersOnlyTheRecentPastButStillEndsClips) {
    AudioMixer mixer;
    test::CaptureOutput out;
    mixer.setOutput(&out);
    AudioChannel s(mixer);
    s.setClip(constantClip(3.0, 0.5f));
    s.play();
    // One long step moves the clip by the full 2 s but renders no more than the cap. The next
    // second still ends the 3 s clip on time, as playback follows the time passed and not the
    // frames written.
    mixer.advance(2.0);
    EXPECT_EQ(out.frames(), AudioMixer::kMaxRenderFrames);
    EXPECT_NEAR(s.time(), 2.0, 1e-4);
    mixer.advance(1.0);
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace engine
