#include "engine/platform/Analytics.h"

#include "engine/core/Files.h"
#include "engine/core/Spdlog.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path Analytics::pathBeside(const fs::path& prefsFile) { return prefsFile.parent_path() / "analytics.jsonl"; }

Analytics::Analytics(fs::path file, std::uintmax_t rotateAtBytes) : file_(std::move(file)), rotateAt_(rotateAtBytes) {}

fs::path Analytics::previousFile() const {
    fs::path old = file_;
    old += ".1";
    return old;
}

void Analytics::rotateIfFull() {
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec) || fs::file_size(file_, ec) < rotateAt_ || ec) return;
    // One older generation is kept; the one before it goes, so the two never pass twice the limit.
    fs::rename(file_, previousFile(), ec);
    if (ec) spdlog::warn("analytics: could not move the full {} to {} ({})", file_.string(), previousFile().string(), ec.message());
}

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
    rotateIfFull();
    bool ok = appendToFile(file_, line, why);
    if (ok) {
        if (failing_) spdlog::info("analytics: writing to {} works again", file_.string());
        failing_ = false;
        return true;
    }
    if (!failing_)
        spdlog::warn("analytics: could not write to {} ({}); events are kept in memory for this run",
                     file_.string(), why);
    failing_ = true;
    return false;
}

} // namespace engine
