#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The longest run the command line accepts: over a year of frames at 60 a second, and a count the
// frame loop and the seconds-to-frames rounding hold exactly.
inline constexpr long long kMaxFrames = 2147483647;
inline constexpr double kMaxSeconds = 2147483647.0 / 60.0;
inline constexpr long long kMinWindow = 64, kMaxWindow = 16384;

struct Options {
    bool headless = false;
    bool help = false;
    std::string scene;  // empty: "MainMenu", unless a script decides
    bool sceneGiven = false;
    std::string script;
    std::optional<double> seconds;
    std::optional<long> frames;
    std::string prefs;
    std::string data;
    std::string testData;  // a second folder whose scenes join the list (tests, trials)
    std::optional<uint64_t> seed;
    std::string record;      // write the run's input to this file (docs/replay.md)
    bool overwrite = false;  // --record may replace a file that is there
    std::string replay;      // play a recorded run back
    long hashEvery = 0;      // print the state hash every N frames (0: only at the end)
    std::string expectHash;  // the end's state hash must be this (16 hex digits)
    // The window's size in pixels, and the screen a headless run lays its UI out on (1280x720 when
    // not given; a replay takes the size it was recorded at).
    std::optional<std::pair<int, int>> windowSize;
    // Whether the run prints state hashes at all.
    bool hashing() const { return !record.empty() || !replay.empty() || hashEvery > 0 || !expectHash.empty(); }
};

// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace app
