#pragma once
// Recorded play: every frame's time step and the input that reached the game before it, with what
// the run started from (seed, scene, stored preferences, the data it ran on). docs/replay.md holds
// the file's layout; Replay.cpp is the one place that writes and reads it.
#include "engine/input/InputEvent.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

inline constexpr int kReplayFormat = 1;
inline constexpr const char* kReplayMagic = "ironyard-replay";
// A replay is read whole; an hour of busy play is far below this.
inline constexpr std::size_t kMaxReplayBytes = std::size_t{256} << 20;

struct ReplayEvent {
    enum class Kind : std::uint8_t { Input, ConsoleLine, FocusLost };
    Kind kind = Kind::Input;
    engine::InputEvent input;
    std::string line;  // ConsoleLine
};

struct ReplayFrame {
    float dt = 0;
    int screenWidth = 0, screenHeight = 0;
    std::vector<ReplayEvent> events;  // in the order they arrived, before this frame ran
};

struct Replay {
    int format = kReplayFormat;
    std::string dataVersion;
    std::uint64_t seed = 0;
    std::string scene;       // empty: the run loaded nothing before its first frame (a script did)
    nlohmann::json prefs = nlohmann::json::object();  // the stored preferences at the start
    nlohmann::json bindings;  // the text of the player's own bindings file, null when there was none
    std::vector<ReplayFrame> frames;
};

// A digest of every regular file below `dataDir` (and `testDataDir` when given): names and
// contents, in name order, so any edit of a level, prefab, binding or setting changes it.
std::string dataVersion(const std::filesystem::path& dataDir, const std::filesystem::path& testDataDir = {});

std::string encodeReplay(const Replay& replay);
// False with `why` for anything but a whole, untouched file of this format made from data of
// `expectedDataVersion` (empty: not checked).
bool decodeReplay(const std::string& bytes, const std::string& expectedDataVersion, Replay& out, std::string& why);

// Gathers a run as it happens: events as they arrive, each frame as it starts.
class ReplayRecorder {
public:
    explicit ReplayRecorder(Replay start) : replay_(std::move(start)) {}
    void input(const engine::InputEvent& e) { pending_.push_back({ReplayEvent::Kind::Input, e, {}}); }
    void consoleLine(const std::string& line) { pending_.push_back({ReplayEvent::Kind::ConsoleLine, {}, line}); }
    void focusLost() { pending_.push_back({ReplayEvent::Kind::FocusLost, {}, {}}); }
    void frame(float dt, int screenWidth, int screenHeight) {
        replay_.frames.push_back({dt, screenWidth, screenHeight, std::move(pending_)});
        pending_.clear();
    }
    const Replay& replay() const { return replay_; }

private:
    Replay replay_;
    std::vector<ReplayEvent> pending_;
};

// Console commands that only read, wait or press input (the input arrives as its own events) are
// left out of a recording; every other command changes the world and is kept.
bool consoleCommandIsRecorded(const std::string& command);

// 64-bit FNV-1a: the file's checksum, the data version and the state hash.
std::uint64_t fnv1a(const std::string& bytes);
std::string hashHex(std::uint64_t h);

}  // namespace app
