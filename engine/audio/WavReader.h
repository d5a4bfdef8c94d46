#pragma once
// RIFF/WAVE decoding: PCM 8/16/24/32-bit and 32/64-bit float, mono or stereo, any rate
// (resampled to AudioClip::kSampleRate). Every read is bounds-checked; a short or odd file
// is reported, never trusted.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

// `fileLabel` is what error messages name (usually the path).
ClipResult parseWav(std::span<const std::uint8_t> bytes, std::string name, std::string_view fileLabel);

ClipResult readWavFile(const std::filesystem::path& path, std::string name);

}  // namespace engine
