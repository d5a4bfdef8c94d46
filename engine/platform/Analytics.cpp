/*
 * Records custom events in memory, in the log and, when a path is set, as JSON lines in a file.
 * customEvent stamps the event with now_, so the time must be set beforehand. append opens, writes
 * and closes the file for one event, and failing_ carries the outcome over to the next.
 */
#include "engine/platform/Analytics.h"

#include "engine/core/Spdlog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path Analytics::pathBeside(const fs::path& prefsFile) { return prefsFile.parent_path() / "analytics.jsonl"; }

Analytics::Analytics(fs::path file) : file_(std::move(file)) {}

// Memory and log come first, so an event whose file write fails is still kept for this run.
void Analytics::customEvent(const std::string& eventName, const std::string& key, const std::string& value) {
    events_.push_back({eventName, key, value, now_});
    spdlog::info("analytics: {} {}={}", eventName, key, value);
    if (file_.empty()) return;
    json line = {{"event", eventName}, {"key", key}, {"value", value}, {"t", now_}};
    // dump() escapes newlines, so one event is always exactly one line.
    append(line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

bool Analytics::append(const std::string& line) {
    std::string why;
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, the open below fails
    // and supplies the reason.
    if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
    // O_APPEND writes a line in one piece even if two runs share the file.
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::string("cannot open: ") + std::strerror(errno);
    } else {
        ssize_t n;
        // Only an interrupted write that wrote nothing is repeated; a short write is reported as a
        // failure below.
        do {
            n = ::write(fd, line.data(), line.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) why = std::string("write failed: ") + std::strerror(errno);
        else if (static_cast<size_t>(n) != line.size()) why = "only part of the event was written";
        if (::close(fd) != 0 && why.empty()) why = std::string("close failed: ") + std::strerror(errno);
    }
    if (why.empty()) {
        if (failing_) spdlog::info("analytics: writing to {} works again", file_.string());
        failing_ = false;
        return true;
    }
    // If three events in a row fail and the fourth succeeds, the log gets one warning and then one
    // "works again" line.
    if (!failing_)
        spdlog::warn("analytics: could not write to {} ({}); events are kept in memory for this run",
                     file_.string(), why);
    failing_ = true;
    return false;
}

} // namespace engine
