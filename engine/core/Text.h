#pragma once
// Small text helpers for line-based input (console commands, bindings).
#include <string>
#include <utility>

namespace engine {

inline std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// "word rest of line": the first word and the trimmed rest (the rest may hold spaces: "Mouse X").
inline std::pair<std::string, std::string> splitFirstWord(const std::string& s) {
    std::string t = trim(s);
    size_t sp = t.find_first_of(" \t");
    if (sp == std::string::npos) return {t, {}};
    return {t.substr(0, sp), trim(t.substr(sp + 1))};
}

}  // namespace engine
