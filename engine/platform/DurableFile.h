#pragma once
// Whole-file replacement that a crash, a full disk or a power cut cannot leave half done, and moving a
// file out of the way without ever overwriting another. Used by the stored preferences.

#include <filesystem>
#include <string>

namespace engine {

// Temporary files sit beside their target as "<name>.tmp-XXXXXX".
inline constexpr const char* kTemporaryInfix = ".tmp-";

// Writes `text` to a new temporary file in the target's folder (creating the folder if needed),
// flushes it to disk, renames it over `target` and flushes the folder. On failure the old file is
// untouched, the temporary file is removed, `why` says what went wrong and the result is false.
bool replaceFileDurably(const std::filesystem::path& target, const std::string& text, std::string& why);

// Renames `file` to the first free "<file><infix>N" (N = 1, 2, ...), never replacing an existing
// file. On success `movedTo` is the new name.
bool moveToFreeName(const std::filesystem::path& file, const std::string& infix, std::filesystem::path& movedTo,
                    std::string& why);

} // namespace engine
