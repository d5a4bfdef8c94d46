#pragma once
// The persistent key-value store the game keeps its progress, choices and consent answer in.
//
// Values are 32-bit integers or strings; every read names the default returned when the key is
// absent, and every write is visible to the next read at once. The store lives in one JSON file that
// is only ever replaced whole (temporary file, flush to disk, rename), so a crash or a full disk can
// never leave a half-written save behind; a symbolic link is written through. A file the store cannot understand is kept aside under a
// new name and play starts from the defaults; nothing the player had is deleted. A file from before
// the layout number was called "format" (it said "version") still loads and is written back with
// "format".

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Preferences {
public:
    // The newest file layout this build reads and the one it writes.
    static constexpr int kFormat = 1;

    // $XDG_DATA_HOME/ironyard/prefs.json, else ~/.local/share/ironyard/prefs.json.
    static std::filesystem::path defaultPath();

    // Loads the file at `file` (absent = empty store). Never throws on a bad file.
    explicit Preferences(std::filesystem::path file);
    // Commits pending writes, so a normal exit keeps everything.
    ~Preferences();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    int getInt(const std::string& key, int def) const;
    void setInt(const std::string& key, int value);
    std::string getString(const std::string& key, const std::string& def) const;
    void setString(const std::string& key, const std::string& value);

    // Commits pending writes now. Returns false (and logs why) when the file could not be written;
    // the values stay in memory and the next commit tries again.
    bool save();
    // Writes the file only when something changed since the last successful commit.
    bool commit();

    // Drops every key. Only for tests and the console: the game itself never clears progress.
    void clear();
    // Every key in name order, for dumps.
    std::vector<std::string> keys() const;
    // A key's value as display text ("42" or "\"Easy\""); empty when absent. For dumps.
    std::string describe(const std::string& key) const;

    const std::filesystem::path& path() const { return file_; }
    // From now on nothing is written to the file (a replay plays with the values it recorded and
    // must leave the player's progress as it was).
    void keepInMemory() { inMemory_ = true; }
    bool dirty() const { return dirty_; }
    // Why the path is not used at all: something other than a regular file stands there (a folder, a
    // device, a FIFO). Empty when the path is usable. Such a path is never read, moved or written.
    const std::string& refusal() const { return refusal_; }
    // Where an unreadable file was moved on load; empty when none was.
    const std::filesystem::path& movedAsideTo() const { return movedAside_; }

private:
    using Value = std::variant<std::int32_t, std::string>;

    void load();
    // Moves the file that failed to load out of the way; false when it could not be moved.
    // `reason` says what is wrong, naming the file.
    bool moveAside(const std::string& reason);
    void removeStaleTemporaries() const;
    void reportMismatch(const std::string& key, const char* storedAs, const char* readAs) const;

    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    bool inMemory_ = false;
    // A bad file that could not be moved aside must not be overwritten by a commit.
    bool blockedByBadFile_ = false;
    std::string badFileReason_;
    std::string refusal_;
    std::filesystem::path movedAside_;
    mutable std::set<std::string> mismatchReported_;
};

} // namespace engine
