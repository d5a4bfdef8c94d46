/*
 * Gives tests a scratch folder, whole-file reading and writing, and an in-memory copy of what goes
 * through spdlog's default logger. TempDir and LogCapture act in their constructors and
 * destructors, so the scope of a local variable decides when the folder disappears and when the
 * earlier logger returns. Logged messages reach the sink under a lock, and count() and dump() work
 * on the copy that lines() takes.
 */
#pragma once
// Shared helpers for the platform tests: a private temporary folder per test and a log recorder.

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device rd;
        // The process id separates parallel runs, the counter separates objects within one run,
        // and the random number avoids a leftover folder from an earlier process with the same id.
        path_ = fs::temp_directory_path() /
                ("ironyard-platform-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken rights away from the folder, and its entries cannot be deleted
        // without write access.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    // Two copies would share one folder, and the first to be destroyed would delete it under the
    // other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // Names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;
};

// Routes the default logger into memory for the lifetime of the object.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()), sink_(std::make_shared<Sink>()) {
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        // A new spdlog logger starts at info, which would drop debug and trace lines.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }

    std::vector<LogLine> lines() const {
        std::lock_guard<std::mutex> lock(sink_->linesMutex);
        return sink_->lines;
    }
    // Lines at `level` or above that contain every one of `parts`.
    int count(spdlog::level::level_enum level, const std::vector<std::string>& parts) const {
        int n = 0;
        for (const auto& l : lines()) {
            // spdlog levels rise with severity, so asking for warn also counts err and critical.
            if (l.level < level) continue;
            bool all = true;
            for (const auto& p : parts) all = all && l.text.find(p) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(sink_->linesMutex);
        sink_->lines.clear();
    }
    std::string dump() const {
        std::string s;
        for (const auto& l : lines()) s += "  [" + std::to_string(l.level) + "] " + l.text + "\n";
        return s;
    }

private:
    // base_sink holds its own mutex around sink_it_, but lines() and reset() do not pass through
    // it, so the vector needs a lock of its own.
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        mutable std::mutex linesMutex;
        std::vector<LogLine> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard<std::mutex> lock(linesMutex);
            // The payload is a view that is valid only during this call, so the text is copied. It
            // is the bare message, without time or level.
            lines.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
        }
        void flush_() override {}
    };
    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<Sink> sink_;
};

} // namespace platform_test
