#pragma once
// Ad ids and keys are account secrets: logs show only enough to tell two of them apart.
#include <string>
#include <string_view>

namespace engine {

// "****" followed by the last four characters; ids of eight characters or fewer show nothing at all.
std::string maskedId(std::string_view id);

}  // namespace engine
