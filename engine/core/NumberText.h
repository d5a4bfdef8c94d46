#pragma once
// Numbers typed by a person (command-line values, console arguments): the whole text must be the
// number, and a value outside the range the caller can use, or one that is not finite (nan, inf,
// 1e400), is refused rather than clamped, wrapped or turned into zero.
#include <string>
#include <string_view>

namespace engine {

// A decimal whole number in [lo, hi]. On failure `why` says what is wrong with `text` ("is not a
// whole number", "is outside 0 to 2147483647").
bool parseWholeNumber(std::string_view text, long long lo, long long hi, long long& out, std::string& why);
// The same for an unsigned 64-bit value (seeds).
bool parseWholeNumber(std::string_view text, unsigned long long& out, std::string& why);
// A finite decimal number in [lo, hi].
bool parseFiniteNumber(std::string_view text, double lo, double hi, double& out, std::string& why);

}  // namespace engine
