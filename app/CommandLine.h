#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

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
};

// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace app
