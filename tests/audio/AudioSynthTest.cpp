/*
 * Feeds JSON sound descriptions to the synthesizer and checks the resulting clips and error
 * messages. Parsed JSON goes through synthesizeClip and files through synthesizeFile; both return
 * a ClipResult holding a clip and a list of errors. Two parameterised suites cover valid
 * descriptions, by length and channels, and malformed ones, by the path and text of the error.
 * Single tests look at the sound itself: pitch, envelope, panning, level and repeatability.
 * Rendering waits for the first read of the samples, so a check of hasSamples() has to come before
 * any such read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSynth.h"

namespace engine {
namespace {

using nlohmann::json;

// Asserts that a clip has sound and that its samples are finite and within full scale. A failed
// ASSERT leaves only this helper, not the test that called it. It stops at the first bad sample,
// so one fault does not print thousands of lines.
void expectAudible(const AudioClip& clip) {
    ASSERT_GT(clip.frames(), 0u);
    EXPECT_GT(clip.peak(), 0.01f) << clip.name() << " is silent";
    for (float s : clip.samples()) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
}

// Zero crossings per second of one channel between two times.
double crossingRate(const AudioClip& clip, double from, double to) {
    const auto a = static_cast<std::size_t>(from * AudioClip::kSampleRate);
    const auto b = static_cast<std::size_t>(to * AudioClip::kSampleRate);
    int n = 0;
    // A crossing is a change of sign between neighbours, with zero counted as positive. Starting
    // at a + 1 keeps i - 1 valid when the window begins at 0. A plain tone crosses twice per
    // cycle, so 441 Hz gives about 882 per second.
    for (std::size_t i = a + 1; i < b; ++i) n += (clip.sample(i - 1, 0) < 0) != (clip.sample(i, 0) < 0);
    return n / (to - from);
}

// A valid description with the length and channel count its clip must have. The label also becomes
// the test's name, so it has to be unique in the list.
struct LengthCase {
    const char* what;
    const char* desc;
    double seconds;
    int channels;
};

class SynthLengthTest : public ::testing::TestWithParam<LengthCase> {};

// A clip ends where its last sound ends, unless "length" says otherwise. Three repeats 0.5 s apart
// start at 0, 0.5 and 1.0, and the last ends at 1.25. In the sequence, spaces and the bar do not
// count as steps; at 120 BPM a step is a quarter beat, 0.125 s, so the last hit is step 4 at 0.5 s
// and its noise adds 0.05. The dots after it add nothing.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SynthLengthTest,
    ::testing::Values(
        LengthCase{"tone", R"({"elements":[{"type":"tone","freq":440,"duration":0.25}]})", 0.25, 1},
        LengthCase{"late tone", R"({"elements":[{"type":"tone","freq":440,"duration":0.25,"start":0.5}]})", 0.75, 1},
        LengthCase{"repeats", R"({"elements":[{"type":"tone","wave":"square","freq":300,"duration":0.25,"repeat":3,"interval":0.5}]})", 1.25, 1},
        LengthCase{"noise", R"({"elements":[{"type":"noise","duration":0.3,"lowpass":2000,"lowpassEnd":200}]})", 0.3, 1},
        // 4 notes of half a beat at 120 BPM, the last two beats long -> 3 * 0.25 + 0.5, gated to 90 %.
        LengthCase{"pattern", R"({"elements":[{"type":"pattern","tempo":120,"notes":["C4","E4+G4","-","A3:2"],"wave":"triangle"}]})",
                   0.75 + 0.5 * 0.9, 1},
        LengthCase{"sequence", R"({"elements":[{"type":"sequence","tempo":120,"hits":"X..x | x...","element":{"type":"noise","duration":0.05}}]})",
                   0.5 + 0.05, 1},
        LengthCase{"explicit length", R"({"length":2,"elements":[{"type":"tone","freq":100,"duration":0.5}]})", 2.0, 1},
        LengthCase{"stereo", R"({"channels":2,"elements":[{"type":"tone","freq":220,"duration":0.2,"pan":-0.5}]})", 0.2, 2}),
    [](const auto& info) {
        std::string n = info.param.what;
        // Test names may hold only letters, digits and underscores, so "late tone" becomes
        // "late_tone".
        for (char& c : n) if (c == ' ') c = '_';
        return n;
    });

TEST_P(SynthLengthTest, HasTheDescribedLengthAndRealSound) {
    const auto& c = GetParam();
    const ClipResult r = synthesizeClip(json::parse(c.desc), c.what, "test.json");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_EQ(r.clip->channels(), c.channels);
    // Rounding matters because products such as 0.55 * 44100 may land just beside the whole number
    // in floating point, and truncation could then lose a frame.
    EXPECT_EQ(r.clip->frames(), static_cast<std::size_t>(std::llround(c.seconds * AudioClip::kSampleRate)));
    EXPECT_NEAR(r.clip->length(), c.seconds, 1e-4);
    expectAudible(*r.clip);
}

TEST(Synth, ToneHasItsFrequencyAndSweepsTowardTheEnd) {
    const auto steady = synthesizeClip(json::parse(R"({"elements":[{"type":"tone","freq":441,"duration":1}]})"), "A", "a.json");
    ASSERT_TRUE(steady.ok()) << steady.errors.joined();
    // The window spans 0.8 s, so one crossing more or less shifts the rate by only 1.25, well
    // inside the tolerance of 10.
    EXPECT_NEAR(crossingRate(*steady.clip, 0.1, 0.9), 2 * 441.0, 10.0);

    const auto sweep =
        synthesizeClip(json::parse(R"({"elements":[{"type":"tone","freq":200,"freqEnd":800,"duration":1}]})"), "S", "s.json");
    ASSERT_TRUE(sweep.ok()) << sweep.errors.joined();
    // A 50 ms window at 200 Hz holds only about 20 crossings, and one more or less changes the
    // rate by 20. The wide tolerance allows for that and for the pitch already moving inside the
    // window.
    EXPECT_NEAR(crossingRate(*sweep.clip, 0.0, 0.05), 2 * 200.0, 40.0);
    EXPECT_NEAR(crossingRate(*sweep.clip, 0.95, 1.0), 2 * 800.0, 80.0);
}

TEST(Synth, AttackRisesAndExpDecayFalls) {
    const auto r = synthesizeClip(
        json::parse(R"({"elements":[{"type":"tone","freq":500,"duration":1,"attack":0.2,"envelope":"exp","decay":0.5}]})"), "E", "e.json");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    // Largest absolute value of channel 0 between two times in seconds. At 500 Hz a cycle takes 2
    // ms, so even the shortest window, 20 ms, holds ten cycles and its peak follows the envelope
    // rather than the wave.
    const auto peakIn = [&](double a, double b) {
        float p = 0;
        for (auto i = static_cast<std::size_t>(a * 44100); i < static_cast<std::size_t>(b * 44100); ++i)
            p = std::max(p, std::fabs(r.clip->sample(i, 0)));
        return p;
    };
    EXPECT_LT(peakIn(0.0, 0.02), 0.15f);
    EXPECT_GT(peakIn(0.18, 0.22), 0.9f);
    // The attack ends at 0.2 s and the decay takes 0.5 s, so -60 dB, a factor of 0.001, is reached
    // at 0.7 s. The window opens a little later, and the limit of 0.01 is ten times that level.
    EXPECT_LT(peakIn(0.75, 1.0), 0.01f) << "-60 dB half a second after the attack";
}

TEST(Synth, PanPlacesSoundOnOneSide) {
    const auto r = synthesizeClip(json::parse(R"({"channels":2,"elements":[{"type":"noise","duration":0.1,"pan":1}]})"), "P", "p.json");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    float left = 0, right = 0;
    for (std::size_t i = 0; i < r.clip->frames(); ++i) {
        left = std::max(left, std::fabs(r.clip->sample(i, 0)));
        right = std::max(right, std::fabs(r.clip->sample(i, 1)));
    }
    // Full right must leave the left channel at exactly zero, not merely quiet, hence the
    // comparison without a tolerance.
    EXPECT_EQ(left, 0.0f);
    EXPECT_GT(right, 0.5f);
}

TEST(Synth, LoudLayersAreKeptWithinFullScale) {
    // Two equal square waves in phase add up to more than full scale. The peak must come out at
    // exactly 1.0: neither beyond the range nor reduced further than needed.
    const auto r = synthesizeClip(json::parse(R"({"elements":[
        {"type":"tone","wave":"square","freq":100,"duration":0.2},
        {"type":"tone","wave":"square","freq":100,"duration":0.2}]})"), "Loud", "l.json");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_FLOAT_EQ(r.clip->peak(), 1.0f);
    expectAudible(*r.clip);
}

TEST(Synth, SameDescriptionGivesTheSameSamples) {
    const auto d = json::parse(R"({"elements":[{"type":"noise","duration":0.2,"seed":7},{"type":"tone","freq":90,"duration":0.2}]})");
    // Each call builds a separate clip, so equal samples mean that the noise depends only on the
    // description and not on state carried over from an earlier call.
    EXPECT_EQ(synthesizeClip(d, "N", "n.json").clip->samples(), synthesizeClip(d, "N", "n.json").clip->samples());
}

// The description is read at once (length, channels, mistakes); the samples wait for their first
// reader and are made once.
TEST(Synth, SamplesAreMadeOnFirstReadOnly) {
    const auto d = json::parse(R"({"channels":2,"elements":[{"type":"tone","freq":220,"duration":0.5}]})");
    const ClipPtr clip = synthesizeClip(d, "T", "t.json").clip;
    // Has to come first, as the reads further down create the samples. The frame count, channels
    // and length in between must be answered without them.
    EXPECT_FALSE(clip->hasSamples());
    EXPECT_EQ(clip->frames(), static_cast<std::size_t>(AudioClip::kSampleRate / 2));
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
    // The address is kept to show that a second read returns the same buffer instead of rendering
    // again.
    const float* first = clip->samples().data();
    EXPECT_TRUE(clip->hasSamples());
    // A frame holds one sample per channel, so 22050 stereo frames make 44100 values.
    EXPECT_EQ(clip->samples().size(), clip->frames() * 2);
    EXPECT_EQ(clip->samples().data(), first);
    EXPECT_GT(clip->peak(), 0.01f);
}

// A malformed description and the error it must produce. Entries that leave out the count expect
// exactly one mistake, so an extra follow-on error fails the test.
struct BadCase {
    const char* desc;
    const char* path;  // the JSON path the error must name
    const char* what;  // part of the explanation
    size_t count = 1;  // mistakes in the description; the first is the one named
};

class SynthBadInputTest : public ::testing::TestWithParam<BadCase> {};

// Most entries break a single rule. Misspelling "freq" as "frequency" makes two mistakes, the
// unknown field and the missing one, and the unknown field must come first. An element with a
// missing or unknown type gives just the type error, without complaints about its other fields. A
// tone of 100 s repeated 50 times is refused for the whole element, since each value is acceptable
// alone and only their product is too long.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SynthBadInputTest,
    ::testing::Values(
        BadCase{R"([1,2])", "/", "must be an object"},
        BadCase{R"({})", "/elements", "non-empty array"},
        BadCase{R"({"elements":[]})", "/elements", "non-empty array"},
        BadCase{R"({"elements":{"type":"tone"}})", "/elements", "non-empty array"},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":1}],"colour":1})", "/colour", "unknown field"},
        BadCase{R"({"format":99,"elements":[{"type":"tone","freq":440,"duration":1}]})", "/format", "newer than this build"},
        BadCase{R"({"format":"one","elements":[{"type":"tone","freq":440,"duration":1}]})", "/format", "whole number"},
        BadCase{R"({"version":1,"elements":[{"type":"tone","freq":440,"duration":1}]})", "/version",
                "unknown field \"version\" (expected one of: format, channels, volume, length, elements)"},
        BadCase{R"({"channels":6,"elements":[{"type":"tone","freq":440,"duration":1}]})", "/channels", "between 1 and 2"},
        BadCase{R"({"length":1000,"elements":[{"type":"tone","freq":440,"duration":1}]})", "/length", "between"},
        BadCase{R"({"elements":[5]})", "/elements/0", "must be an object"},
        BadCase{R"({"elements":[{"freq":440}]})", "/elements/0/type", "missing"},
        BadCase{R"({"elements":[{"type":"chord"}]})", "/elements/0/type", "tone, noise, pattern or sequence"},
        BadCase{R"({"elements":[{"type":"tone","duration":1}]})", "/elements/0/freq", "missing"},
        BadCase{R"({"elements":[{"type":"tone","freq":"high","duration":1}]})", "/elements/0/freq", "must be a number"},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":-1}]})", "/elements/0/duration", "between"},
        BadCase{R"({"elements":[{"type":"tone","frequency":440,"duration":1}]})", "/elements/0/frequency", "unknown field", 2},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":1,"wave":"sinus"}]})", "/elements/0/wave", "is not one of"},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":1,"volume":2}]})", "/elements/0/volume", "between 0 and 1"},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":1,"repeat":2.5}]})", "/elements/0/repeat", "whole number"},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":100,"repeat":50}]})", "/elements/0", "more sound than a clip"},
        BadCase{R"({"elements":[{"type":"noise","duration":1,"lowpassEnd":300}]})", "/elements/0/lowpassEnd", "needs \"lowpass\""},
        BadCase{R"({"elements":[{"type":"tone","freq":440,"duration":1},{"type":"pattern","tempo":120,"notes":["C4","E4","H4"]}]})",
                "/elements/1/notes/2", "not a note"},
        BadCase{R"({"elements":[{"type":"pattern","tempo":120,"notes":["C4:0"]}]})", "/elements/0/notes/0", "after ':'"},
        BadCase{R"({"elements":[{"type":"pattern","tempo":120,"notes":[true]}]})", "/elements/0/notes/0", "note name or a frequency"},
        BadCase{R"({"elements":[{"type":"pattern","notes":["C4"]}]})", "/elements/0/tempo", "missing"},
        BadCase{R"({"elements":[{"type":"pattern","tempo":120,"notes":[]}]})", "/elements/0/notes", "non-empty array"},
        BadCase{R"({"elements":[{"type":"sequence","tempo":120,"hits":"x.q.","element":{"type":"noise","duration":0.1}}]})",
                "/elements/0/hits", "unexpected 'q'"},
        BadCase{R"({"elements":[{"type":"sequence","tempo":120,"hits":"x...","element":{"type":"pattern"}}]})",
                "/elements/0/element/type", "tone or a noise"},
        BadCase{R"({"elements":[{"type":"sequence","tempo":120,"hits":"x...","element":{"type":"noise","duration":0.1,"start":1}}]})",
                "/elements/0/element/start", "unknown field"},
        BadCase{R"({"elements":[{"type":"sequence","tempo":120,"hits":"  ","element":{"type":"noise","duration":0.1}}]})",
                "/elements/0/hits", "no steps"}));

TEST_P(SynthBadInputTest, ReportsFileAndPathAndGivesASilentClip) {
    const auto& c = GetParam();
    const ClipResult r = synthesizeClip(json::parse(c.desc), "Bad", "data/audio/Bad.json");
    // The count is asserted before errors[0] is read, so a description that is wrongly accepted
    // ends the test here instead of indexing an empty list.
    ASSERT_EQ(r.errors.size(), c.count) << r.errors.joined();
    const std::string expectedStart = std::string("data/audio/Bad.json: ") + c.path + ": ";
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // closing ": " keeps a longer path, such as /elements/0 for /elements, from passing.
    EXPECT_EQ(r.errors[0].rfind(expectedStart, 0), 0u) << r.errors[0];
    EXPECT_NE(r.errors[0].find(c.what), std::string::npos) << r.errors[0];
    ASSERT_NE(r.clip, nullptr);
    EXPECT_EQ(r.clip->name(), "Bad");
    // Bad input still gives a usable clip with the requested name and a short silent length, so
    // callers need not handle null.
    EXPECT_NEAR(r.clip->length(), AudioClip::kSilentLength, 1e-3);
    EXPECT_EQ(r.clip->peak(), 0.0f);
}

// One pass over a description finds every mistake in it, each with its own pointer, and none of the
// good elements is mistaken for a bad one.
TEST(Synth, EveryMistakeOfADescriptionIsReportedWithItsPointer) {
    // Mixes mistakes at the top level, in three kinds of element and in a nested element with one
    // correct tone at index 0. The clip is silent all the same: a single mistake discards the
    // whole sound, not only the faulty element.
    const ClipResult r = synthesizeClip(json::parse(R"({
        "format": 1, "volum": 0.5, "channels": 3,
        "elements": [
            {"type": "tone", "freq": 440, "duration": 0.2},
            {"type": "tone", "freq": "high", "duration": -1, "wave": "sinus"},
            {"type": "pattern", "tempo": 120, "notes": ["C4", "H4", true], "a/b": 1},
            {"type": "sequence", "tempo": 120, "hits": "x.q", "element": {"type": "noise"}},
            7
        ]})"), "Many", "many.json");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.clip->peak(), 0.0f);
    const char* expected[] = {
        "many.json: /volum: unknown field \"volum\"",
        "many.json: /channels: must be between 1 and 2 (got 3)",
        "many.json: /elements/1/freq: must be a number",
        "many.json: /elements/1/duration: must be between",
        "many.json: /elements/1/wave: \"sinus\" is not one of",
        "many.json: /elements/2/a~1b: unknown field \"a/b\"",
        "many.json: /elements/2/notes/1: \"H4\" is not a note",
        "many.json: /elements/2/notes/2: must be a note name or a frequency",
        "many.json: /elements/3/element/duration: missing (a number is required)",
        "many.json: /elements/3/hits: unexpected 'q' at character 2",
        "many.json: /elements/4: must be an object",
    };
    for (const char* e : expected) {
        bool found = false;
        // The messages are matched by their beginning and in any order, so this test does not fix
        // the sequence in which mistakes are reported.
        for (const auto& line : r.errors) found |= line.rfind(e, 0) == 0;
        EXPECT_TRUE(found) << "missing: " << e << "\nin:\n" << r.errors.joined();
    }
    // The expected beginnings all differ, so once each has been found an equal count means that
    // nothing else was reported.
    EXPECT_EQ(r.errors.size(), std::size(expected)) << r.errors.joined();
}

TEST(SynthFile, BrokenJsonTextAndMissingFilesAreReportedWithTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "ironyard_synth_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "Broken.json";
    // The text breaks off in the middle of an object. Without a parsed tree there is no element to
    // point to, so the error names the root path.
    std::ofstream(path) << R"({"elements":[{"type":"tone",)";
    const ClipResult broken = synthesizeFile(path, "Broken");
    ASSERT_EQ(broken.errors.size(), 1u) << broken.errors.joined();
    EXPECT_EQ(broken.errors[0].rfind(path.string() + ": /: not valid JSON", 0), 0u) << broken.errors[0];
    EXPECT_EQ(broken.clip->peak(), 0.0f);

    // A number past what a double holds stops the parse; it is named, not a crash.
    const auto huge = dir / "Huge.json";
    std::ofstream(huge) << R"({"elements":[{"type":"tone","freq":1e999,"duration":1}]})";
    const ClipResult tooLarge = synthesizeFile(huge, "Huge");
    ASSERT_EQ(tooLarge.errors.size(), 1u) << tooLarge.errors.joined();
    // The parse fails here too, yet the error carries the path of the number and its original
    // spelling, which a converted double could not give back.
    EXPECT_EQ(tooLarge.errors[0], huge.string() + ": /elements/0/freq: the number 1e999 is too large");
    EXPECT_EQ(tooLarge.clip->peak(), 0.0f);

    const ClipResult missing = synthesizeFile(dir / "Nope.json", "Nope");
    ASSERT_FALSE(missing.ok());
    // Only the file name at the start is compared; the wording of the reason is left open.
    EXPECT_EQ(missing.errors[0].rfind((dir / "Nope.json").string() + ": ", 0), 0u) << missing.errors[0];
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
