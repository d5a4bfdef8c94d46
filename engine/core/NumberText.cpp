#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace engine {

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

template <typename T>
std::string rangeText(T lo, T hi) {
    std::ostringstream s;
    s.precision(10);
    s << lo << " to " << hi;
    return s.str();
}

}  // namespace

bool parseWholeNumber(std::string_view text, long long lo, long long hi, long long& out, std::string& why) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        why = quoted(text) + " is not a whole number";
        return false;
    }
    if (ec == std::errc::result_out_of_range || v < lo || v > hi) {
        why = quoted(text) + " is outside " + rangeText(lo, hi);
        return false;
    }
    out = v;
    return true;
}

bool parseWholeNumber(std::string_view text, unsigned long long& out, std::string& why) {
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        why = quoted(text) + " is not a whole number";
        return false;
    }
    if (ec == std::errc::result_out_of_range) {
        why = quoted(text) + " is outside 0 to 18446744073709551615";
        return false;
    }
    out = v;
    return true;
}

bool parseFiniteNumber(std::string_view text, double lo, double hi, double& out, std::string& why) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        why = quoted(text) + " is not a number";
        return false;
    }
    if (ec == std::errc{} && !std::isfinite(v)) {
        why = quoted(text) + " is not a finite number";
        return false;
    }
    if (ec == std::errc::result_out_of_range || v < lo || v > hi) {
        why = quoted(text) + " is outside " + rangeText(lo, hi);
        return false;
    }
    out = v;
    return true;
}

}  // namespace engine
