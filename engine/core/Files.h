#pragma once
// The one place files we read are opened and the one place files we write are made. Reading takes
// only regular files, and only up to a size cap, so a folder, a device (/dev/zero), a FIFO or a
// runaway file named by a player or a data file is a clear message instead of a hang or a run out of
// memory. Writing replaces a file whole (a crash, a full disk or a power cut cannot leave it half
// done), appends a line in one piece, creates a file that did not exist, or moves a file out of the
// way without ever overwriting another.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// Hand-edited text (scenes, prefabs, settings, bindings, preferences, console scripts): far above
// any real file, far below what would hurt to hold in memory.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{16} << 20;

// Temporary files sit beside their target as "<name>.tmp-XXXXXX".
inline constexpr const char* kTemporaryInfix = ".tmp-";

// What stands at a path, following symbolic links.
enum class FileKind { Missing, Regular, Folder, Other };
FileKind fileKind(const std::filesystem::path& path);
// "a folder", "a device", "a FIFO", "a socket", "a regular file", "nothing".
std::string fileKindWord(const std::filesystem::path& path);

// Where a write to `path` really lands: the end of its chain of symbolic links (`path` itself when
// it is no link). A dangling link names the file a write would create.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Reads the whole of a regular file of at most `maxBytes` bytes into `out`. Anything else (missing,
// a folder, a device, a FIFO, too large, unreadable) returns false with `why` saying which, as
// "cannot open the file (it is a FIFO, not a regular file)", without the path: callers name the file.
// A FIFO is never waited on.
bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& why,
                   std::size_t maxBytes = kMaxTextFileBytes);

// Writes `text` to a new temporary file in the target's folder (creating the folder if needed and
// `createFolder` allows),
// flushes it to disk, renames it over `target` and flushes the folder. A symbolic link at `target`
// is followed: the file it points to is replaced and the link stays. On failure the old file is
// untouched, the temporary file is removed, `why` says what went wrong and the result is false.
bool replaceFileDurably(const std::filesystem::path& target, const std::string& text, std::string& why,
                        bool createFolder = true);

// Appends `text` to `file` (created when missing) in one write, so two runs sharing the file never
// interleave inside a line.
bool appendToFile(const std::filesystem::path& file, const std::string& text, std::string& why);

// Creates `file`, which must not exist yet, holding `bytes`. Exists when something already stands
// there (it is left alone); Failed with `why` set for any other trouble.
enum class CreateResult { Created, Exists, Failed };
CreateResult createNewFile(const std::filesystem::path& file, const std::string& bytes, std::string& why);
// createNewFile made durable: the bytes go to a flushed temporary file that then takes the name
// only if nothing (not even a dangling link) stands there, in one step, so the file appears whole
// or not at all and never replaces another. The folder must exist.
CreateResult createFileDurably(const std::filesystem::path& file, const std::string& bytes, std::string& why);

// Renames `file` to the first free "<file><infix>N" (N = 1, 2, ...), never replacing an existing
// file. On success `movedTo` is the new name.
bool moveToFreeName(const std::filesystem::path& file, const std::string& infix, std::filesystem::path& movedTo,
                    std::string& why);

} // namespace engine
