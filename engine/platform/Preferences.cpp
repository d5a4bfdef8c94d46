/*
 * Keeps integer and string preferences in memory and stores them as one JSON file. The constructor
 * removes leftover temporaries and then loads; the setters change values_ and raise dirty_;
 * commit, reached from save() and the destructor, writes when dirty_ is set. A file that cannot be
 * read or has the wrong shape is renamed aside, and if that fails blockedByBadFile_ holds saving
 * back until a later commit manages it. If the path holds something other than a regular file,
 * refusal_ is set and commit does not write.
 */
#include "engine/platform/Preferences.h"

#include "engine/core/Files.h"
#include "engine/core/Spdlog.h"

#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <limits>
#include <pwd.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns an empty string when neither the environment nor the password database gives a folder;
// defaultPath() relies on that to pick its last fallback.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // No HOME (a bare service environment): ask the password database.
    std::vector<char> buf(16384);
    // The strings in pw point into buf, so the folder has to be copied into the returned string
    // before buf goes away.
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and leaves found null, so both must be
    // checked.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// Reports every way `doc` differs from the layout we write. Files from before the key was called
// "format" say "version"; they are still the player's progress and must load.
void checkShape(const JsonReader& r, const json& doc) {
    // A result of 0 ends the check here, before the fields are looked at.
    if (r.format(doc, {Preferences::kFormat, true, true}) == 0) return;
    r.object(doc, "", {"format", "version", "values"});
    auto v = doc.find("values");
    if (v == doc.end()) return r.error("/values", "missing required field");
    if (!v->is_object()) return r.error("/values", "expected an object, got " + JsonReader::typeWord(*v));
    for (auto it = v->begin(); it != v->end(); ++it) {
        const json& val = it.value();
        if (val.is_string()) continue;
        const std::string at = JsonReader::child("/values", it.key());
        // Non-negative numbers are parsed as unsigned and are compared as unsigned:
        // 18446744073709551615 read as signed would become -1 and seem to fit. 2147483647 passes,
        // 2147483648 is reported, and -2147483648 still passes through the signed branch.
        if (val.is_number_integer()) {
            bool fits = val.is_number_unsigned()
                            ? val.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max())
                            : (val.get<long long>() >= std::numeric_limits<std::int32_t>::min() &&
                               val.get<long long>() <= std::numeric_limits<std::int32_t>::max());
            if (!fits) r.error(at, "\"" + it.key() + "\" = " + val.dump() + ", outside the 32-bit integer range");
            continue;
        }
        // Fractions, booleans, null, arrays and objects end up here. So does 1.0, since it is
        // parsed as a floating-point number.
        r.error(at, "\"" + it.key() + "\" = " + val.dump() + ", which is neither a whole number nor a string");
    }
}

} // namespace

// Tries an absolute XDG_DATA_HOME, then .local/share under the home folder, then the same folders
// relative to the working directory. In that last case the file found depends on where the game
// was started.
fs::path Preferences::defaultPath() {
    fs::path base;
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (std::string home = homeFolder(); !home.empty()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::path(".local") / "share";
        spdlog::warn("preferences: no home folder known; keeping preferences under {}", base.string());
    }
    return base / "ironyard" / "prefs.json";
}

Preferences::Preferences(fs::path file) : file_(std::move(file)) {
    removeStaleTemporaries();
    load();
}

// An exception leaving a destructor would end the program, so it is caught and logged. An ordinary
// failed save is logged by commit() itself, and its result is dropped here.
Preferences::~Preferences() {
    try {
        commit();
    } catch (const std::exception& e) {
        spdlog::error("preferences: could not commit {} on shutdown: {}", file_.string(), e.what());
    }
}

// Fills values_ from the file or leaves it empty, in which case the getters return their callers'
// defaults. Nothing is copied until the whole document has passed, so one bad entry sends the
// entire file aside rather than loading part of it.
void Preferences::load() {
    switch (fileKind(file_)) {
        case FileKind::Missing:
            spdlog::info("preferences: {} does not exist yet; starting from defaults", file_.string());
            return;
        case FileKind::Regular: break;
        case FileKind::Folder:
        case FileKind::Other:
            // Only a file we could have written is ours to keep aside or replace.
            refusal_ = file_.string() + " is " + fileKindWord(file_) + ", not a preferences file";
            spdlog::error("preferences: {}; it is neither read nor saved over", refusal_);
            return;
    }
    ErrorList errors;
    json doc;
    if (readJsonFile(file_.string(), doc, errors)) {
        const JsonReader r(file_.string(), errors);
        r.guard([&] { checkShape(r, doc); });
    }
    // Read errors and shape errors gather in the same list. Past this point "values" is known to
    // be an object holding only strings and integers in the 32-bit range, so the conversions below
    // cannot lose anything.
    if (!errors.empty()) {
        moveAside(errors.joined("; "));
        return;
    }
    for (const auto& [key, val] : doc["values"].items()) {
        if (val.is_string()) values_[key] = val.get<std::string>();
        else values_[key] = static_cast<std::int32_t>(val.get<long long>());
    }
    // Written back under its current name at the next commit.
    if (doc.contains("version")) dirty_ = true;
    spdlog::info("preferences: loaded {} keys from {}", values_.size(), file_.string());
}

// Returns true once the path is free for a new file. load() calls it first, and commit() calls it
// again while the bad file is still in the way.
bool Preferences::moveAside(const std::string& reason) {
    fs::path target;
    std::string why;
    // Through a link, the file itself is kept aside; the next save makes a new one where the link points.
    if (moveToFreeName(followLinks(file_), ".broken-", target, why)) {
        spdlog::warn("preferences: {}; kept aside as {}; starting from defaults", reason, target.string());
        movedAside_ = target;
        blockedByBadFile_ = false;
        return true;
    }
    // Leaving it in place is the only way not to lose it; saving must then wait.
    if (!blockedByBadFile_)
        spdlog::error("preferences: {}; it could not be kept aside ({}), so it is left as it is and "
                      "nothing will be saved over it; starting from defaults",
                      reason, why);
    blockedByBadFile_ = true;
    // On a retry, reason is badFileReason_ itself, so this assigns the string to itself, which
    // std::string allows.
    badFileReason_ = reason;
    return false;
}

void Preferences::removeStaleTemporaries() const {
    // A temporary file only exists past a commit when the game died mid-write; the real file was
    // never replaced by it, so it holds nothing that was ever saved.
    std::error_code ec;
    // Links are followed so that the search runs in the folder of the real file.
    const fs::path real = followLinks(file_);
    fs::path dir = real.parent_path().empty() ? fs::path(".") : real.parent_path();
    const std::string prefix = real.filename().string() + kTemporaryInfix;
    // A folder that is missing or cannot be listed sets ec, and the loop does not run.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Matches names that start with the prefix: for prefs.json, "prefs.json.tmp-a1B2c3" is
        // removed, while "prefs.json.broken-1" stays.
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm))
            spdlog::info("preferences: removed {} left over from an interrupted save", it->path().string());
    }
}

// Warns once per key until a setter changes that key or clear() runs, so a read repeated every
// frame does not flood the log.
void Preferences::reportMismatch(const std::string& key, const char* storedAs, const char* readAs) const {
    if (!mismatchReported_.insert(key).second) return;
    spdlog::warn("preferences: \"{}\" is stored as {}, but was read as {}; returning the default", key,
                 storedAs, readAs);
}

// Stored types are not converted: a key holding the string "5" gives def here, just as a missing
// key does, but with a warning.
int Preferences::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    reportMismatch(key, "a string", "an integer");
    return def;
}

void Preferences::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Writing the value already stored leaves dirty_ alone, so it causes no save. A stored
        // string is not equal to any integer and is replaced, type included.
        if (const auto* v = std::get_if<std::int32_t>(&it->second); v && *v == value) return;
        it->second = static_cast<std::int32_t>(value);
    } else {
        values_.emplace(key, static_cast<std::int32_t>(value));
    }
    // The key may have changed type, so a later read as the wrong type is worth a new warning.
    mismatchReported_.erase(key);
    dirty_ = true;
}

std::string Preferences::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    reportMismatch(key, "an integer", "a string");
    return def;
}

// Mirrors setInt(): an equal string changes nothing, and an integer under the same key is replaced
// by the string.
void Preferences::setString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second); v && *v == value) return;
        it->second = value;
    } else {
        values_.emplace(key, value);
    }
    mismatchReported_.erase(key);
    dirty_ = true;
}

bool Preferences::save() { return commit(); }

// Returns true when nothing needs writing, which includes in-memory mode even with changes
// pending. The checks run from cheapest to last resort, and the file is touched only after
// refusal_ and the bad file have been dealt with.
bool Preferences::commit() {
    if (!dirty_ || inMemory_) return true;
    if (!refusal_.empty()) {
        spdlog::error("preferences: not saving: {}; the changes stay in memory only", refusal_);
        return false;
    }
    // The bad file gets another chance to be moved at each commit that has changes, so saving
    // resumes by itself once the rename works.
    if (blockedByBadFile_ && !moveAside(badFileReason_)) {
        spdlog::error("preferences: not saving: {} still holds a file that could not be read and could not "
                      "be kept aside; the changes stay in memory only",
                      file_.string());
        return false;
    }
    json values = json::object();
    for (const auto& [key, val] : values_) {
        if (const auto* i = std::get_if<std::int32_t>(&val)) values[key] = *i;
        else values[key] = std::get<std::string>(val);
    }
    json doc = {{"format", kFormat}, {"values", std::move(values)}};
    // Strings the console typed need not be valid UTF-8; a save must not fail over them.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string why;
    if (!replaceFileDurably(file_, text, why)) {
        spdlog::error("preferences: could not save {}: {}; the values stay in memory and the next save "
                      "tries again",
                      file_.string(), why);
        return false;
    }
    // Cleared only after the replacement succeeded; every failure above leaves it set, so the next
    // commit tries again.
    dirty_ = false;
    return true;
}

void Preferences::clear() {
    // Clearing an already empty store is no change. Otherwise the next commit writes a file with
    // an empty "values" object rather than deleting the file.
    if (!values_.empty()) dirty_ = true;
    values_.clear();
    mismatchReported_.clear();
}

std::vector<std::string> Preferences::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& kv : values_) out.push_back(kv.first);
    return out;
}

// Integers come back as bare digits and strings as quoted, escaped JSON, so 5 and "5" stay
// distinct. An empty result means the key is absent, and the console's prefs expression depends on
// both.
std::string Preferences::describe(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return std::to_string(*i);
    return json(std::get<std::string>(it->second)).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace engine
