/*
 * Encodes WAV images by hand in memory and runs them through the reader, checking both the decoded
 * samples and the way damage is reported. A test describes the header with WavSpec, makeWav joins
 * it to the sample bytes, and the result goes to parseWav or, by way of a temporary file, to
 * readWavFile. Good input has to come back sample for sample at the clip's own rate, or keep its
 * length when resampled. Bad input has to give an error and still a clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/audio/WavReader.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) { b.push_back(v & 0xff); b.push_back((v >> 8) & 0xff); }
// The low half goes first, which makes the value little-endian: 0x11223344 is stored as 44 33 22
// 11.
void put32(Bytes& b, std::uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }
void putTag(Bytes& b, const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i])); }

struct WavSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    // When empty, makeWav works it out from channels and bits. Set it to contradict them, or when
    // bits is no multiple of 8: 12-bit mono would round down to 12 / 8 = 1.
    std::optional<std::uint16_t> blockAlign;
    bool extraChunk = false;  // an odd-sized LIST chunk before the data, as editors write
};

// Writes a WAV by hand, byte by byte, so the test does not share code with the reader.
Bytes makeWav(const WavSpec& s, const Bytes& data) {
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 0);  // patched below
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, s.tag);
    put16(b, s.channels);
    put32(b, s.rate);
    // Bytes per frame over all channels: stereo at 32 bits gives 2 * 32 / 8 = 8.
    const std::uint16_t align = s.blockAlign.value_or(static_cast<std::uint16_t>(s.channels * s.bits / 8));
    put32(b, s.rate * align);
    put16(b, align);
    put16(b, s.bits);
    if (s.extraChunk) {
        putTag(b, "LIST");
        put32(b, 3);
        // The declared size of 3 leaves out the pad byte, because RIFF chunks start at even
        // offsets. A reader that skips just 3 bytes would look for the next tag one byte too
        // early.
        b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes + pad
    }
    putTag(b, "data");
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The RIFF size leaves out its own tag and size field, 8 bytes, and is known only once
    // everything else is written.
    const auto riff = static_cast<std::uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

Bytes pcm16(const std::vector<std::int16_t>& v) {
    Bytes b;
    for (auto s : v) put16(b, static_cast<std::uint16_t>(s));
    return b;
}

std::vector<std::int16_t> sine16(std::size_t frames) {
    std::vector<std::int16_t> v(frames);
    for (std::size_t i = 0; i < frames; ++i) v[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(i * 0.05)));
    return v;
}

TEST(WavReader, ReadsMono16BitExactly) {
    const auto samples = sine16(4410);
    const ClipResult r = parseWav(makeWav({}, pcm16(samples)), "Sine", "sine.wav");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_EQ(r.clip->name(), "Sine");
    EXPECT_EQ(r.clip->channels(), 1);
    ASSERT_EQ(r.clip->frames(), 4410u);
    EXPECT_NEAR(r.clip->length(), 0.1, 1e-9);
    // Full scale is 32768, so -32768 maps to exactly -1.
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_FLOAT_EQ(r.clip->sample(i, 0), samples[i] / 32768.0f);
}

TEST(WavReader, ReadsStereoFloatAndSkipsOtherChunks) {
    Bytes data;
    for (int i = 0; i < 100; ++i) {
        const float lr[2] = {0.25f, -0.5f};
        const auto* p = reinterpret_cast<const std::uint8_t*>(lr);
        data.insert(data.end(), p, p + 8);
    }
    const ClipResult r = parseWav(makeWav({.tag = 3, .channels = 2, .bits = 32, .extraChunk = true}, data), "F", "f.wav");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_EQ(r.clip->channels(), 2);
    ASSERT_EQ(r.clip->frames(), 100u);
    EXPECT_FLOAT_EQ(r.clip->sample(50, 0), 0.25f);
    EXPECT_FLOAT_EQ(r.clip->sample(50, 1), -0.5f);
}

TEST(WavReader, ResamplesOtherRatesKeepingTheLength) {
    const ClipResult r = parseWav(makeWav({.rate = 22050}, pcm16(sine16(2205))), "Low", "low.wav");
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_NEAR(r.clip->length(), 0.1, 1e-3);
    // Going from 22050 to 44100 doubles the frames, so output frame 200 falls on source frame 100.
    EXPECT_NEAR(r.clip->sample(200, 0), 20000 * std::sin(100 * 0.05) / 32768.0, 1e-3);
}

TEST(WavReader, ReadsAFileFromDisk) {
    const auto path = std::filesystem::temp_directory_path() / "ironyard_wav_test.wav";
    const Bytes wav = makeWav({}, pcm16(sine16(441)));
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    const ClipResult r = readWavFile(path, "Disk");
    // Removed ahead of the assertions, so a failure leaves nothing behind and the second read
    // below finds no file.
    std::filesystem::remove(path);
    ASSERT_TRUE(r.ok()) << r.errors.joined();
    EXPECT_EQ(r.clip->frames(), 441u);

    const ClipResult missing = readWavFile(path, "Disk");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].rfind(path.string() + ": ", 0), 0u) << missing.errors[0];
}

struct BadWav {
    const char* what;
    Bytes bytes;
    const char* message;
};

Bytes truncated(Bytes b, std::size_t cut) {
    // The cut must not exceed the size, or the unsigned subtraction wraps round to a huge length.
    b.resize(b.size() - cut);
    return b;
}

Bytes withoutFmt() {
    Bytes b;
    putTag(b, "RIFF");
    // 4 bytes for the WAVE tag and 8 for the empty data chunk's header.
    put32(b, 12);
    putTag(b, "WAVE");
    putTag(b, "data");
    put32(b, 0);
    return b;
}

Bytes garbage() {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    Bytes b(2000);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(WavReader, BadFilesAreReportedAndBecomeSilence) {
    const Bytes good = pcm16(sine16(100));
    // The "header only" cut is 232 of 244 bytes and leaves the first 12, up to the WAVE tag.
    // "truncated data" keeps a header that promises 200 bytes but has 150 behind it.
    const std::vector<BadWav> cases = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"garbage", garbage(), "not a RIFF/WAVE file"},
        {"header only", truncated(makeWav({}, good), 200 + 8 + 16 + 8), "no fmt chunk"},
        {"no fmt", withoutFmt(), "no fmt chunk"},
        {"truncated data", truncated(makeWav({}, good), 50), "data chunk is truncated"},
        {"adpcm", makeWav({.tag = 2}, good), "unsupported encoding 2"},
        {"six channels", makeWav({.channels = 6, .bits = 16}, Bytes(600 * 2 * 6)), "unsupported channel count 6"},
        {"12 bit", makeWav({.bits = 12, .blockAlign = 2}, good), "unsupported sample size 12"},
        {"bad align", makeWav({.blockAlign = 7}, good), "block align 7"},
        {"rate 0", makeWav({.rate = 0}, good), "unsupported sample rate 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipResult r = parseWav(c.bytes, "Bad", "sounds/Bad.wav");
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].rfind("sounds/Bad.wav: ", 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << r.errors[0];
        ASSERT_NE(r.clip, nullptr);
        EXPECT_EQ(r.clip->peak(), 0.0f);
    }
}

TEST(WavReader, EveryPrefixOfAFileIsSurvived) {
    const Bytes wav = makeWav({.extraChunk = true}, pcm16(sine16(64)));
    // The whole file is 184 bytes, so the cuts fall inside the header, the LIST chunk, its padding
    // and the samples in turn.
    for (std::size_t n = 0; n < wav.size(); ++n) {
        const ClipResult r = parseWav(std::span(wav.data(), n), "Cut", "cut.wav");
        ASSERT_FALSE(r.ok()) << "a file cut to " << n << " bytes read as complete";
        ASSERT_NE(r.clip, nullptr);
    }
    EXPECT_TRUE(parseWav(wav, "Whole", "whole.wav").ok());
}

}  // namespace
}  // namespace engine
