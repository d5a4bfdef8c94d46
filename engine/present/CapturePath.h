#pragma once
// Where a console `capture` may write: a relative path below the folder the game was started in
// (a test's build folder), never above it and never elsewhere on the disk.
#include <filesystem>
#include <string>

namespace engine {

// False with `error` set for an empty, absolute or '..'-climbing path, or one not ending in .png.
bool resolveCapturePath(const std::string& given, const std::filesystem::path& base, std::filesystem::path& out,
                        std::string& error);

}  // namespace engine
