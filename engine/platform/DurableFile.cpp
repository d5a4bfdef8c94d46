#include "engine/platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, const std::string& text, std::string& why) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = errnoText("write failed");
            return false;
        }
        if (n == 0) {
            why = "write made no progress";
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool replaceFileDurably(const fs::path& target, const std::string& text, std::string& why) {
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        why = "cannot create folder " + dir.string() + ": " + ec.message();
        return false;
    }
    std::string tmpl = (dir / (target.filename().string() + kTemporaryInfix + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = errnoText(("cannot create a temporary file in " + dir.string()).c_str());
        return false;
    }
    const std::string tmp(name.data());
    // mkstemp makes the file private; a save is as readable as any file the player makes.
    ::fchmod(fd, 0644);
    bool ok = writeAll(fd, text, why);
    if (ok && ::fsync(fd) != 0) {
        why = errnoText("flushing to disk failed");
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = errnoText("closing the temporary file failed");
        ok = false;
    }
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        why = errnoText(("cannot rename the temporary file over " + target.string()).c_str());
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename is only durable once the folder entry is on disk too. Some file systems refuse to
    // sync a folder; the file itself is already complete, so that is not a failed save.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool moveToFreeName(const fs::path& file, const std::string& infix, fs::path& movedTo, std::string& why) {
    for (int n = 1; n <= 100000; ++n) {
        fs::path candidate = file;
        candidate += infix + std::to_string(n);
        // RENAME_NOREPLACE makes "is the name free" and "take it" one step.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            movedTo = candidate;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // File system without RENAME_NOREPLACE: check, then rename.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(candidate, ec))) continue;
            if (std::rename(file.c_str(), candidate.c_str()) == 0) {
                movedTo = candidate;
                return true;
            }
        }
        why = errnoText("rename failed");
        return false;
    }
    why = "no free name left";
    return false;
}

} // namespace engine
