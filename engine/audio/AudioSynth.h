#pragma once
// Builds clips from the short JSON sound descriptions in data/audio (format: docs/audio-format.md):
// layered and sequenced tones, noise, note patterns and drum-style step sequences.
// Synthesis is deterministic: the same description always gives the same samples.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/AudioClip.h"

namespace engine {

// The newest description format this build understands.
inline constexpr int kAudioFormatVersion = 1;

// `fileLabel` is what error messages name. On any mistake the result holds a silent clip and
// every mistake of the description, each "fileLabel: /json/pointer: what is wrong".
ClipResult synthesizeClip(const nlohmann::json& description, std::string name, std::string_view fileLabel);

ClipResult synthesizeFile(const std::filesystem::path& path, std::string name);

}  // namespace engine
