#pragma once
// The game's log: spdlog to stderr, plus an in-memory tail that the console can search.
#include <spdlog/spdlog.h>

#include <string>
#include <string_view>

namespace engine::log {

// Installs the sinks once; later calls only change the level.
void init(spdlog::level::level_enum level = spdlog::level::info);
// True when any line logged since start (or since clearTail) contains `text`.
bool tailContains(std::string_view text);
void clearTail();

template <class... A>
void info(spdlog::format_string_t<A...> f, A&&... a) { init(); spdlog::info(f, std::forward<A>(a)...); }
template <class... A>
void warn(spdlog::format_string_t<A...> f, A&&... a) { init(); spdlog::warn(f, std::forward<A>(a)...); }
template <class... A>
void error(spdlog::format_string_t<A...> f, A&&... a) { init(); spdlog::error(f, std::forward<A>(a)...); }
template <class... A>
void debug(spdlog::format_string_t<A...> f, A&&... a) { init(); spdlog::debug(f, std::forward<A>(a)...); }
// Trace lines carry no meaning for play; they are what the game's own developers read.
template <class... A>
void trace(spdlog::format_string_t<A...> f, A&&... a) { init(); spdlog::info(f, std::forward<A>(a)...); }

}  // namespace engine::log
