#pragma once
#include <string>
#include <variant>

namespace engine {

// The argument of a message or a bound operation: nothing, or one bool, int, float or string.
using Value = std::variant<std::monostate, bool, int, float, std::string>;

}  // namespace engine
