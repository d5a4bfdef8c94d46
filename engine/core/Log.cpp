#include "engine/core/Log.h"

#include "engine/core/Spdlog.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <deque>
#include <mutex>

namespace engine::log {
namespace {

// Keeps the last lines in memory for `log.contains` in console scripts.
class TailSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    bool contains(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.emplace_back(msg.payload.data(), msg.payload.size());
        if (lines_.size() > 20000) lines_.pop_front();
    }
    void flush_() override {}

private:
    std::deque<std::string> lines_;
};

std::shared_ptr<TailSink>& tail() {
    static std::shared_ptr<TailSink> t;
    return t;
}

// A call's format and arguments, formatted by spdlog's own "{}" only once it has decided to log the
// line, so that a skipped level costs no formatting and a bad argument reaches spdlog's error handler.
struct Deferred {
    fmt::string_view format;
    fmt::format_args args;
};

}  // namespace
}  // namespace engine::log

template <>
struct fmt::formatter<engine::log::Deferred> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    auto format(const engine::log::Deferred& d, format_context& ctx) const { return vformat_to(ctx.out(), d.format, d.args); }
};

namespace engine::log {

void init() { init(spdlog::level::info); }

void init(spdlog::level::level_enum level) {
    static bool done = false;
    if (done) return;
    done = true;
    tail() = std::make_shared<TailSink>();
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>("ironyard", spdlog::sinks_init_list{console, tail()});
    logger->set_pattern("[%l] %v");
    logger->set_level(level);
    spdlog::set_default_logger(logger);
}

bool tailContains(std::string_view text) {
    init();
    return tail()->contains(text);
}

void clearTail() {
    init();
    tail()->clear();
}

namespace detail {
namespace {
void emit(spdlog::level::level_enum level, fmt::string_view f, fmt::format_args args) {
    init();
    spdlog::log(level, "{}", Deferred{f, args});
}
}  // namespace
void info(fmt::string_view f, fmt::format_args args) { emit(spdlog::level::info, f, args); }
void warn(fmt::string_view f, fmt::format_args args) { emit(spdlog::level::warn, f, args); }
void error(fmt::string_view f, fmt::format_args args) { emit(spdlog::level::err, f, args); }
void debug(fmt::string_view f, fmt::format_args args) { emit(spdlog::level::debug, f, args); }
}  // namespace detail

}  // namespace engine::log
