#pragma once
// The game's log: spdlog to stderr, plus an in-memory tail that the console can search.
#include <fmt/core.h>

#include <string>
#include <string_view>

// spdlog's level type, declared here so that including the log does not parse spdlog and fmt's
// formatting code; Log.cpp sees the full definition, which must agree.
namespace spdlog::level {
enum level_enum : int;
}

namespace engine::log {

// Installs the sinks once, at the given level (info by default); later calls change nothing.
void init();
void init(spdlog::level::level_enum level);
// True when any line logged since start (or since clearTail) contains `text`.
bool tailContains(std::string_view text);
void clearTail();

namespace detail {
// The format string is checked where the call is written; the text is formatted in Log.cpp, once,
// only when the line is logged.
void info(fmt::string_view f, fmt::format_args args);
void warn(fmt::string_view f, fmt::format_args args);
void error(fmt::string_view f, fmt::format_args args);
void debug(fmt::string_view f, fmt::format_args args);
}  // namespace detail

template <class... A>
void info(fmt::format_string<A...> f, A&&... a) { detail::info(f, fmt::make_format_args(a...)); }
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) { detail::warn(f, fmt::make_format_args(a...)); }
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) { detail::error(f, fmt::make_format_args(a...)); }
template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) { detail::debug(f, fmt::make_format_args(a...)); }
// Trace lines carry no meaning for play; they are what the game's own developers read.
template <class... A>
void trace(fmt::format_string<A...> f, A&&... a) { detail::info(f, fmt::make_format_args(a...)); }

}  // namespace engine::log
