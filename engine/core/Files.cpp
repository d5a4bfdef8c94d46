#include "engine/core/Files.h"

#include <algorithm>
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

std::string kindWord(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

} // namespace

fs::path followLinks(const fs::path& p) {
    fs::path at = p;
    // The kernel's own limit on a chain of links; past it the path cannot be opened anyway.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        fs::path to = fs::read_symlink(at, ec);
        if (ec) return at;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return at;
}

FileKind fileKind(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

std::string fileKindWord(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "nothing" : errnoText("cannot be looked at");
    return kindWord(st.st_mode);
}

bool readWholeFile(const fs::path& path, std::string& out, std::string& why, std::size_t maxBytes) {
    out.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the check below refuses it anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::string("cannot open the file (") + (errno == EISDIR ? "it is a folder" : std::strerror(errno)) + ")";
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot open the file (") + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "cannot open the file (it is " + (S_ISDIR(st.st_mode) ? std::string("a folder") : kindWord(st.st_mode) + ", not a regular file") + ")";
        ::close(fd);
        return false;
    }
    const auto tooLarge = [&] {
        why = "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB (" + std::to_string(maxBytes) +
              " bytes), more than this kind of file can be";
    };
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        tooLarge();
        ::close(fd);
        return false;
    }
    // The size is only a hint: the file may grow while it is read, so the cap holds on what arrives.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    bool ok = true;
    for (;;) {
        if (got == out.size()) {
            if (out.size() > maxBytes) {
                tooLarge();
                ok = false;
                break;
            }
            out.resize(std::min(maxBytes + 1, out.size() * 2));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::string("cannot read the file (") + std::strerror(errno) + ")";
            ok = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (ok && got > maxBytes) {
        tooLarge();
        ok = false;
    }
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize(got);
    return true;
}

bool appendToFile(const fs::path& file, const std::string& text, std::string& why) {
    std::error_code ec;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = errnoText("cannot open");
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is " + kindWord(st.st_mode) + ", not a regular file";
        ::close(fd);
        return false;
    }
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    bool ok = true;
    if (n < 0) why = errnoText("write failed"), ok = false;
    else if (static_cast<size_t>(n) != text.size()) why = "only part of it was written", ok = false;
    if (::close(fd) != 0 && ok) why = errnoText("close failed"), ok = false;
    return ok;
}

CreateResult createNewFile(const fs::path& file, const std::string& bytes, std::string& why) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return CreateResult::Exists;
        why = errnoText("cannot create the file");
        return CreateResult::Failed;
    }
    bool ok = writeAll(fd, bytes, why);
    if (::close(fd) != 0 && ok) why = errnoText("closing the file failed"), ok = false;
    if (!ok) {
        // Half a file under a name we just took helps nobody.
        ::unlink(file.c_str());
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

namespace {

// Writes a flushed temporary file beside `target` and moves it into place: over what is there, or
// (`replace` false) only where nothing is, reporting Exists and changing nothing otherwise.
CreateResult writeDurably(const fs::path& target, const std::string& text, std::string& why, bool createFolder, bool replace) {
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    if (createFolder) fs::create_directories(dir, ec);
    if (ec) {
        why = "cannot create folder " + dir.string() + ": " + ec.message();
        return CreateResult::Failed;
    }
    std::string tmpl = (dir / (target.filename().string() + kTemporaryInfix + "XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = errnoText(("cannot create a temporary file in " + dir.string()).c_str());
        return CreateResult::Failed;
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
    bool exists = false;
    if (ok && replace && std::rename(tmp.c_str(), target.c_str()) != 0) {
        why = errnoText(("cannot rename the temporary file over " + target.string()).c_str());
        ok = false;
    }
    if (ok && !replace) {
        // RENAME_NOREPLACE makes "is the name free" and "take it" one step; a hard link does the
        // same where the file system lacks it.
        int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = ::link(tmp.c_str(), target.c_str());
            if (rc == 0) ::unlink(tmp.c_str());
        }
        if (rc != 0) {
            exists = errno == EEXIST;
            if (!exists) why = errnoText(("cannot move the temporary file to " + target.string()).c_str());
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return exists ? CreateResult::Exists : CreateResult::Failed;
    }
    // The rename is only durable once the folder entry is on disk too. Some file systems refuse to
    // sync a folder; the file itself is already complete, so that is not a failed save.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return CreateResult::Created;
}

}  // namespace

bool replaceFileDurably(const fs::path& given, const std::string& text, std::string& why, bool createFolder) {
    return writeDurably(followLinks(given), text, why, createFolder, true) == CreateResult::Created;
}

CreateResult createFileDurably(const fs::path& file, const std::string& bytes, std::string& why) {
    return writeDurably(file, bytes, why, false, false);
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
