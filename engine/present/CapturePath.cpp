/*
 * Turns a typed file name into a normalized path under the base folder, writing `out` only when
 * every check has passed.
 */
#include "engine/present/CapturePath.h"

#include <algorithm>
#include <cctype>

namespace engine {

bool resolveCapturePath(const std::string& given, const std::filesystem::path& base, std::filesystem::path& out,
                        std::string& error) {
    namespace fs = std::filesystem;
    if (given.empty()) {
        error = "capture needs a file name, e.g. capture shot.png";
        return false;
    }
    fs::path p(given);
    // A rooted path must be refused before the join below, because base / p would drop part or all
    // of base.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
        error = "capture writes only below the current folder: '" + given + "' is an absolute path";
        return false;
    }
    // Compared part by part, so "a..b.png" passes while "a/../b.png" is refused even though it
    // would normalize to a path inside.
    for (const auto& part : p) {
        if (part == "..") {
            error = "capture writes only below the current folder: '" + given + "' climbs out with '..'";
            return false;
        }
    }
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".png") {
        error = "capture writes PNG files: '" + given + "' should end in .png";
        return false;
    }
    out = (base / p).lexically_normal();
    return true;
}

}  // namespace engine
