#pragma once
// The analytics sink the game's custom events go to. Events are appended, one JSON object per line,
// to analytics.jsonl beside the preferences file, traced in the log, and kept in memory for the
// console and the tests. Nothing leaves the machine. Once the file reaches its size limit it becomes
// analytics.jsonl.1 (replacing the one before) and a new file starts, so years of play stay small.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Analytics {
public:
    struct Event {
        std::string event;
        std::string key;
        std::string value;
        // Seconds since the run started, as the frame loop counts them (never the wall clock, so a
        // replayed run writes the same lines).
        double t = 0;
    };

    // analytics.jsonl in the folder of `prefsFile`.
    static std::filesystem::path pathBeside(const std::filesystem::path& prefsFile);

    static constexpr std::uintmax_t kRotateAtBytes = 1u << 20;

    // Appends to `file`; an empty path keeps events in memory (and the log) only.
    explicit Analytics(std::filesystem::path file, std::uintmax_t rotateAtBytes = kRotateAtBytes);
    // Where the full file went at the last rotation: "<file>.1".
    std::filesystem::path previousFile() const;

    // The frame loop hands the current run time here once per frame.
    void setTime(double secondsSinceStart) { now_ = secondsSinceStart; }
    double time() const { return now_; }

    // Events stay in memory and the log only (a replay must not add to the player's file).
    void keepInMemory() { file_.clear(); }
    // The game's one analytics call: event "CustomEvent" with one key/value pair.
    void customEvent(const std::string& eventName, const std::string& key, const std::string& value);

    const std::vector<Event>& events() const { return events_; }
    const std::filesystem::path& path() const { return file_; }

private:
    bool append(const std::string& line);
    void rotateIfFull();

    std::filesystem::path file_;
    std::uintmax_t rotateAt_;
    double now_ = 0;
    std::vector<Event> events_;
    // One failure report per run of failures, not one per event.
    bool failing_ = false;
};

} // namespace engine
