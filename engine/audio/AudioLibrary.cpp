/*
 * Turns a clip name into a shared clip and remembers the answer. A lookup tries the cache first;
 * on a miss the name is checked, the folder is searched for a recording and then for a
 * description, and the outcome is stored together with its messages in one error list. Callers
 * tell a failed load from a good one by whether that list grew during the call, so the list may
 * only be appended to between clears.
 */
#include "engine/audio/AudioLibrary.h"

#include <algorithm>

#include "engine/audio/AudioSynth.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Spdlog.h"

namespace engine {

AudioLibrary::AudioLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool AudioLibrary::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    // Explicit ranges keep the check independent of the locale. Dots and slashes fall outside
    // them, so neither a path nor an extension gets through.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

ClipPtr AudioLibrary::get(std::string_view name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    std::string key(name);
    ClipResult r = load(key);
    if (!r.ok()) {
        for (const auto& e : r.errors) spdlog::error("{}", e);
        errors_.append(r.errors);
    }
    // Failures are stored as well, which is why a broken clip is read and logged a single time
    // until clear().
    cache_.emplace(key, r.clip);
    return r.clip;
}

ClipResult AudioLibrary::load(const std::string& name) const {
    if (!isValidName(name))
        return ClipResult::failure(name, (folder_ / "?").string() + ": \"" + name +
                                             "\" is not a clip name (letters, digits, '_' and '-' only)");
    std::error_code ec;
    const auto wav = folder_ / (name + ".wav");
    if (std::filesystem::is_regular_file(wav, ec)) return readWavFile(wav, name);
    const auto desc = folder_ / (name + ".json");
    if (std::filesystem::is_regular_file(desc, ec)) return synthesizeFile(desc, name);
    return ClipResult::failure(name, (folder_ / (name + ".json")).string() + ": no such clip (neither .wav nor .json)");
}

int AudioLibrary::preloadAll() {
    int failed = 0;
    for (const auto& name : available()) {
        const auto before = errors_.size();
        get(name);
        failed += errors_.size() > before ? 1 : 0;
    }
    return failed;
}

std::vector<std::string> AudioLibrary::available() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder end the loop instead of
    // throwing, so the result is then an empty list.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const auto ext = it->path().extension().string();
        if (ext != ".wav" && ext != ".json") continue;
        auto stem = it->path().stem().string();
        if (isValidName(stem)) names.push_back(std::move(stem));
    }
    std::sort(names.begin(), names.end());
    // unique() drops only neighbouring duplicates, so it relies on the sort. A clip with both a
    // .wav and a .json would otherwise appear twice.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void AudioLibrary::clear() {
    cache_.clear();
    errors_.clear();
}

}  // namespace engine
