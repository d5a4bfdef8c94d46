/*
 * Shortens ids for logs: "abcdefghi" gives "****fghi", while "abcdefgh" gives just "****".
 */
#include "engine/packages/adnetworks/MaskedId.h"

namespace engine {

std::string maskedId(std::string_view id) {
    if (id.empty()) return "(none)";
    if (id.size() <= 8) return "****";
    return "****" + std::string(id.substr(id.size() - 4));
}

}  // namespace engine
