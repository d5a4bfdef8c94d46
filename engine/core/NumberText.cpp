/*
 * Parses an entire string as one integer or floating-point number within an inclusive range. The
 * public functions differ only in type, bounds and wording, and share one template that does the
 * work. On failure it returns false with the reason in why and leaves out untouched.
 */
#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>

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

// The whole text as one T within [lo, hi]; `kind` names what was expected ("a whole number").
template <typename T>
bool parseInRange(std::string_view text, T lo, T hi, T& out, std::string& why, const char* kind) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        why = quoted(text) + " is not " + kind;
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts "inf" and "nan", and a NaN would pass both range comparisons below.
        if (ec == std::errc{} && !std::isfinite(v)) {
            why = quoted(text) + " is not a finite number";
            return false;
        }
    }
    // An overflowing number leaves v at 0, which may lie inside the range, so the error code is
    // tested too.
    if (ec == std::errc::result_out_of_range || v < lo || v > hi) {
        why = quoted(text) + " is outside " + rangeText(lo, hi);
        return false;
    }
    out = v;
    return true;
}

}  // namespace

bool parseWholeNumber(std::string_view text, long long lo, long long hi, long long& out, std::string& why) {
    return parseInRange(text, lo, hi, out, why, "a whole number");
}

bool parseWholeNumber(std::string_view text, unsigned long long& out, std::string& why) {
    // from_chars takes no minus sign for an unsigned type, so "-1" is reported as not a whole
    // number.
    return parseInRange(text, 0ULL, std::numeric_limits<unsigned long long>::max(), out, why, "a whole number");
}

bool parseFiniteNumber(std::string_view text, double lo, double hi, double& out, std::string& why) {
    return parseInRange(text, lo, hi, out, why, "a number");
}

}  // namespace engine
