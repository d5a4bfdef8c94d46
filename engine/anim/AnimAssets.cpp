/*
 * Turns animation asset names from scene data into shared read-only controllers and legacy clip
 * files. Both loaders pass through cachedLoad, which has animAssetPath resolve the name and parses
 * the file only if no entry with the same modification time exists. Each asset type has one static
 * cache with its own mutex, which outlives any single world. Failures come back as null or false
 * with a message in `err`, and a failed load is not cached, so the next request tries again.
 */
#include "engine/anim/AnimAssets.h"

#include "engine/core/Reflection.h"
#include "engine/core/World.h"

#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Entries are keyed by the resolved path, so equal names under different data folders stay apart.
// The cache holds a share of each asset and keeps it alive when no object uses it.
template <class T>
struct Cache {
    struct Entry {
        fs::file_time_type stamp;
        std::shared_ptr<const T> asset;
    };
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

// Reuses an asset while its file is unchanged, so every guard of a level shares one controller.
template <class T, class Load>
std::shared_ptr<const T> cachedLoad(Cache<T>& cache, const std::string& name, std::string& err, Load load) {
    fs::path path;
    if (!animAssetPath(name, path, err)) return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        err = "no animation file " + path.string() + " for \"" + name + "\"";
        return nullptr;
    }
    auto stamp = fs::last_write_time(path, ec);
    // The lock is held during the load, so threads asking for the same new file parse it once. A
    // loader must not request an asset of its own type, since the mutex is not recursive.
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.entries.find(path.string());
    // Any other stamp, even an older one, causes a reload. Holders of the earlier asset keep it.
    if (it != cache.entries.end() && it->second.stamp == stamp) return it->second.asset;
    auto asset = load(path, err);
    if (asset) cache.entries[path.string()] = {stamp, asset};
    return asset;
}

}  // namespace

bool animAssetPath(const std::string& name, fs::path& out, std::string& err) {
    if (name.empty()) {
        err = "empty animation asset name";
        return false;
    }
    fs::path rel(name);
    // The check for a leading '/' is needed besides is_absolute(), because on Windows "/x" has no
    // drive and does not count as absolute.
    if (rel.is_absolute() || name.find('\\') != std::string::npos || name.front() == '/') {
        err = "animation asset name \"" + name + "\" must be a name under data/anim, not a path";
        return false;
    }
    // Whole path parts are compared: "a/../b" is refused, while "a..b" is an ordinary name.
    for (const auto& part : rel)
        if (part == "..") {
            err = "animation asset name \"" + name + "\" may not contain \"..\"";
            return false;
        }
    World* w = World::current();
    if (!w || w->env().dataDir.empty()) {
        err = "no data folder to load animation \"" + name + "\" from";
        return false;
    }
    // The suffix is appended, not swapped: "hero" gives hero.json, "hero.v2" gives hero.v2.json,
    // and "hero.json" stays as it is.
    if (rel.extension() != ".json") rel += ".json";
    out = fs::path(w->env().dataDir) / "anim" / rel;
    return true;
}

std::shared_ptr<const AnimatorController> loadController(const std::string& name, std::string& err) {
    static Cache<AnimatorController> cache;
    return cachedLoad(cache, name, err, [](const fs::path& path, std::string& e) {
        auto res = AnimatorController::loadFile(path);
        if (!res.ok()) e = res.errors.joined("; ");
        return res.controller;
    });
}

std::shared_ptr<const LegacyClipFile> loadLegacyClipFile(const std::string& name, std::string& err) {
    static Cache<LegacyClipFile> cache;
    return cachedLoad(cache, name, err, [](const fs::path& path, std::string& e) -> std::shared_ptr<const LegacyClipFile> {
        auto file = std::make_shared<LegacyClipFile>(loadLegacyClips(path));
        if (!file->ok()) {
            e = file->errors.joined("; ");
            return nullptr;
        }
        // A file that parses but holds no clips counts as a failure.
        if (file->clips.empty()) {
            e = path.string() + ": the file has no clips";
            return nullptr;
        }
        return file;
    });
}

void installAnimAssetLoaders() {
    setAssetLoader<const AnimatorController>(
        [](const std::string& name, std::string& err) { return loadController(name, err); });
    setAssetLoader<const LegacyClipFile>(
        [](const std::string& name, std::string& err) { return loadLegacyClipFile(name, err); });
}

}  // namespace engine
