/*
 * Turns the argument list into an Options value, or into one error sentence about the first thing
 * found wrong. A single pass runs left to right, and an option that takes a value consumes the
 * following argument too. Rules that tie options to each other are checked after that pass, so
 * they hold in whatever order the options were given. The help text is kept by hand beside the
 * parser, so a new option has to be added to both.
 */
#include "app/CommandLine.h"

#include "engine/core/NumberText.h"

#include <cctype>
#include <utility>

namespace app {

// The limits and defaults named here are typed out, not derived: the default scene is repeated at
// the end of parseCommandLine and must change together with it.
const char* usage() {
    return "usage: ironyard [options]\n"
           "  --headless        run without a window or sound (fixed 1/60 s frames)\n"
           "  --scene NAME      scene to start (default MainMenu)\n"
           "  --script FILE     run console commands from FILE; the run ends after the last one\n"
           "  --seconds S       stop after S seconds of frames\n"
           "  --frames N        stop after N frames\n"
           "  --prefs PATH      stored preferences file (default: the user's data directory)\n"
           "  --data DIR        game data folder (default: found next to the game)\n"
           "  --test-data DIR   also load the scenes in DIR/scenes (tests, trial scenes): they join the\n"
           "                    scene list after the game's own; one named like a game scene replaces it\n"
           "  --seed N          seed for everything random in the game\n"
           "  --record FILE     record the run (every frame's input and time step) to FILE; an existing\n"
           "                    file is left alone and the run refused, unless --overwrite is given\n"
           "  --overwrite       let --record replace FILE\n"
           "  --replay FILE     play a recorded run back, headless or in the window, and print the state\n"
           "                    hash at its end; a replay from another format or other data is refused\n"
           "  --hash-every N    also print the state hash every N frames (with --record or --replay)\n"
           "  --expect-hash HEX the state hash at the end must be HEX (exit status 1 when it is not)\n"
           "  --window WxH      the window's size in pixels, e.g. 1920x1080 (a headless run's screen);\n"
           "                    a replay plays at the size it was recorded at\n"
           "  --help            show this text\n"
           "exit status: 0 success, 1 a script expectation failed, 2 bad data or arguments\n";
}

// The list must not include the program's name, because an argument that is not a known option is
// an error. A repeated option overwrites its earlier value: --frames 10 --frames 20 leaves 20.
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::string why;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then lands on the next option. Whatever
        // follows is taken as the value, even when it begins with dashes.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--scene") {
            auto v = value("a scene name");
            if (!v) return std::nullopt;
            o.scene = *v;
            // Kept apart from the name because scene is never empty once the default is filled in
            // below, and --replay must refuse only a scene that was asked for.
            o.sceneGiven = true;
        } else if (a == "--script") {
            auto v = value("a file");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--prefs") {
            auto v = value("a path");
            if (!v) return std::nullopt;
            o.prefs = *v;
        } else if (a == "--data") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.data = *v;
        } else if (a == "--test-data") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.testData = *v;
        } else if (a == "--seconds") {
            auto v = value("a number of seconds");
            if (!v) return std::nullopt;
            double seconds = 0;
            // The comma sets the error first and then yields nullopt as the result; the other
            // checks here return the same way. The upper limit is kMaxFrames at 60 frames a
            // second.
            if (!engine::parseFiniteNumber(*v, 0, kMaxSeconds, seconds, why)) return error = "--seconds: " + why, std::nullopt;
            o.seconds = seconds;
        } else if (a == "--frames") {
            auto v = value("a number of frames");
            if (!v) return std::nullopt;
            long long n = 0;
            if (!engine::parseWholeNumber(*v, 0, kMaxFrames, n, why)) return error = "--frames: " + why, std::nullopt;
            // The cast loses nothing even where long has 32 bits, since kMaxFrames is the largest
            // value such a long holds.
            o.frames = static_cast<long>(n);
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            unsigned long long n = 0;
            // This overload takes no range, and the optional field keeps a seed of 0 distinct from
            // no seed at all.
            if (!engine::parseWholeNumber(*v, n, why)) return error = "--seed: " + why, std::nullopt;
            o.seed = n;
        } else if (a == "--record") {
            auto v = value("a file");
            if (!v) return std::nullopt;
            o.record = *v;
        } else if (a == "--overwrite") {
            o.overwrite = true;
        } else if (a == "--replay") {
            auto v = value("a file");
            if (!v) return std::nullopt;
            o.replay = *v;
        } else if (a == "--hash-every") {
            auto v = value("a number of frames");
            if (!v) return std::nullopt;
            long long n = 0;
            // The range starts at 1 because 0 in hashEvery already means that no interval was
            // asked for.
            if (!engine::parseWholeNumber(*v, 1, kMaxFrames, n, why)) return error = "--hash-every: " + why, std::nullopt;
            o.hashEvery = static_cast<long>(n);
        } else if (a == "--expect-hash") {
            auto v = value("a hash (16 hex digits)");
            if (!v) return std::nullopt;
            const bool hex = v->size() == 16 && v->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (!hex) return error = "--expect-hash: \"" + *v + "\" is not a hash of 16 hex digits", std::nullopt;
            o.expectHash = *v;
            // hashHex writes lower-case digits, so the expected text is brought to the same form.
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF.
            for (char& c : o.expectHash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (a == "--window") {
            auto v = value("a size WxH in pixels");
            if (!v) return std::nullopt;
            // The split is at the first lower-case x: "1920x1080" gives x = 4 and the parts "1920"
            // and "1080". The test for a missing x must come first below, since both substr calls
            // rely on the position. The message spells out 64 and 16384, so it has to follow
            // kMinWindow and kMaxWindow.
            const size_t x = v->find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !engine::parseWholeNumber(v->substr(0, x), kMinWindow, kMaxWindow, w, why) ||
                !engine::parseWholeNumber(v->substr(x + 1), kMinWindow, kMaxWindow, h, why))
                return error = "--window: \"" + *v + "\" is not a size WxH with both from 64 to 16384 pixels", std::nullopt;
            o.windowSize = std::pair{static_cast<int>(w), static_cast<int>(h)};
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Waiting until the loop is over lets --overwrite stand before --record.
    if (o.record.empty() && o.overwrite) return error = "--overwrite only goes with --record", std::nullopt;
    if (!o.replay.empty()) {
        // A replay starts from what it recorded and is fed by nothing but its file.
        for (const auto& [given, name] : {std::pair{!o.record.empty(), "--record"}, {!o.script.empty(), "--script"},
                                          {o.sceneGiven, "--scene"}, {o.seed.has_value(), "--seed"}})
            if (given) return error = std::string("--replay cannot be combined with ") + name + " (the replay holds its own)", std::nullopt;
        if (o.windowSize) return error = "--replay cannot be combined with --window (the replay plays at the size it was recorded at)", std::nullopt;
    }
    if (o.scene.empty()) o.scene = "MainMenu";
    return o;
}

}  // namespace app
