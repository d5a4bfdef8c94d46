/*
 * Turns RIFF/WAVE bytes into a clip of interleaved float samples. The file path loads everything
 * into memory and hands it to the same parser that in-memory callers use. Parsing first walks the
 * chunks, noting the format fields and where the sample bytes lie, and decodes only after the
 * walk, so the two chunks may come in either order. The checks between walk and decode matter: the
 * sample decoder and the resampler test nothing themselves and rely on them. A failed check
 * returns at once with one message prefixed by the file label.
 */
#include "engine/audio/WavReader.h"

#include "engine/core/Files.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kMaxWavBytes = 256u * 1024u * 1024u;  // far beyond any game sound
// Measured at the file's own rate, before resampling.
constexpr double kMaxSeconds = 600.0;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more never lands in
// the sign bit of an int.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

ClipResult fail(std::string name, std::string_view file, const std::string& what) {
    return ClipResult::failure(std::move(name), std::string(file) + ": " + what);
}

// Reads one sample at p and scales integers to the range -1 to just under 1. The caller must have
// validated tag and bits, since anything unexpected falls into the 64-bit float or 32-bit integer
// branch.
float decodeSample(const std::uint8_t* p, const Format& f) {
    if (f.tag == 3) {
        if (f.bits == 32) {
            float v;
            std::memcpy(&v, p, 4);  // WAV is little-endian like every platform we ship on
            // NaN and infinity become silence, because one such value would spread through any
            // later interpolation or mixing.
            return std::isfinite(v) ? v : 0.0f;
        }
        double v;
        std::memcpy(&v, p, 8);
        return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }
    switch (f.bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1.0 and 192 gives 0.5.
        case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Sign-extends from 24 bits: bytes FF FF FF read as 16777215, and subtracting 16777216
            // gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<std::int32_t>(le32(p))) / 2147483648.0f;
    }
}

// Linear resampling is plenty for short effects; authored files should already be 44.1 kHz.
std::vector<float> resample(const std::vector<float>& in, int channels, std::uint32_t fromRate) {
    const std::size_t inFrames = in.size() / static_cast<std::size_t>(channels);
    // Input frames advanced per output frame. At half of kSampleRate this is 0.5, so 100 frames
    // become 200, and output frame 3 sits at 1.5, midway between input frames 1 and 2.
    const double ratio = static_cast<double>(fromRate) / AudioClip::kSampleRate;
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(inFrames) / ratio));
    std::vector<float> out(outFrames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * ratio;
        const auto i0 = static_cast<std::size_t>(pos);
        // The last input frame has no successor, so it is held. This needs at least one frame, or
        // inFrames - 1 would wrap around.
        const std::size_t i1 = std::min(i0 + 1, inFrames - 1);
        const auto t = static_cast<float>(pos - static_cast<double>(i0));
        for (int c = 0; c < channels; ++c) {
            const float a = in[i0 * channels + c];
            const float b = in[i1 * channels + c];
            out[i * channels + c] = a + (b - a) * t;
        }
    }
    return out;
}

}  // namespace

ClipResult parseWav(std::span<const std::uint8_t> bytes, std::string name, std::string_view file) {
    const std::uint8_t* d = bytes.data();
    const std::size_t size = bytes.size();
    // The size test comes first so that neither memcmp reads past a short buffer.
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return fail(std::move(name), file, "not a RIFF/WAVE file");

    Format fmt;
    bool haveFmt = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;

    std::size_t pos = 12;
    // A full 8-byte header must remain, which also keeps the subtraction for available from
    // wrapping. Fewer leftover bytes are ignored.
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = d + pos;
        const std::uint32_t chunkSize = le32(chunk + 4);
        const std::size_t bodyStart = pos + 8;
        const std::size_t available = size - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || available < 16) return fail(std::move(name), file, "fmt chunk is truncated");
            const std::uint8_t* b = d + bodyStart;
            fmt.tag = le16(b);
            fmt.channels = le16(b + 2);
            fmt.rate = le32(b + 4);
            fmt.blockAlign = le16(b + 12);
            fmt.bits = le16(b + 14);
            if (fmt.tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
                // The sub-format GUID is 16 bytes at offset 24, hence 40.
                if (chunkSize < 40 || available < 40)
                    return fail(std::move(name), file, "extensible fmt chunk is truncated");
                fmt.tag = le16(b + 24);
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (chunkSize > available)
                return fail(std::move(name), file,
                            "data chunk is truncated (" + std::to_string(available) + " of " +
                                std::to_string(chunkSize) + " bytes)");
            // Points into the caller's buffer, with no copy. If there are several data chunks, the
            // last one wins.
            data = d + bodyStart;
            dataSize = chunkSize;
        }
        if (chunkSize > available) break;  // a trailing chunk cut short after the data is harmless
        // A 5-byte body advances by 6. Skipping the pad byte would misalign every later header.
        pos = bodyStart + chunkSize + (chunkSize & 1u);  // chunks are padded to even sizes
    }

    if (!haveFmt) return fail(std::move(name), file, "no fmt chunk");
    // An empty data chunk still sets the pointer, so it passes and gives a clip with no frames.
    if (!data) return fail(std::move(name), file, "no data chunk");
    if (fmt.tag != 1 && fmt.tag != 3)
        return fail(std::move(name), file, "unsupported encoding " + std::to_string(fmt.tag) + " (PCM or float only)");
    if (fmt.channels != 1 && fmt.channels != 2)
        return fail(std::move(name), file, "unsupported channel count " + std::to_string(fmt.channels) + " (mono or stereo only)");
    const bool bitsOk = fmt.tag == 1 ? (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32)
                                     : (fmt.bits == 32 || fmt.bits == 64);
    if (!bitsOk) return fail(std::move(name), file, "unsupported sample size " + std::to_string(fmt.bits) + " bits");
    if (fmt.rate < 1000 || fmt.rate > 384000)
        return fail(std::move(name), file, "unsupported sample rate " + std::to_string(fmt.rate));
    const std::size_t bytesPerSample = fmt.bits / 8u;
    const std::size_t frameBytes = bytesPerSample * fmt.channels;
    // 16-bit stereo must say 4. Decoding steps by bytesPerSample alone, so padded frames would be
    // read out of step.
    if (fmt.blockAlign != frameBytes)
        return fail(std::move(name), file, "block align " + std::to_string(fmt.blockAlign) + " does not match the format");
    // Rounds down, dropping a partial last frame: 10 bytes of 4-byte frames give 2.
    const std::size_t frames = dataSize / frameBytes;
    // Checked before the sample buffer is allocated.
    if (static_cast<double>(frames) / fmt.rate > kMaxSeconds)
        return fail(std::move(name), file, "longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");

    std::vector<float> samples(frames * fmt.channels);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = decodeSample(data + i * bytesPerSample, fmt);
    if (fmt.rate != static_cast<std::uint32_t>(AudioClip::kSampleRate) && frames > 0)
        samples = resample(samples, fmt.channels, fmt.rate);
    return {std::make_shared<const AudioClip>(std::move(name), fmt.channels, std::move(samples)), {}};
}

ClipResult readWavFile(const std::filesystem::path& path, std::string name) {
    const std::string label = path.string();
    std::string text, why;
    if (!readWholeFile(path, text, why, kMaxWavBytes)) return fail(std::move(name), label, why);
    // The local buffer may die on return because parseWav decodes into its own vector.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return parseWav(bytes, std::move(name), label);
}

}  // namespace engine
