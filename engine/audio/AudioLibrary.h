#pragma once
// Clips by name from one data folder: "<folder>/<name>.wav" or "<folder>/<name>.json"
// (a recorded .wav wins over a description of the same name). Loaded on first use and cached.
// A missing or broken clip is logged once as "file: what is wrong" and becomes a short silent
// clip, so a scene with a bad sound still plays.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioLibrary {
public:
    explicit AudioLibrary(std::filesystem::path folder);

    // Never null. Names are file stems of letters, digits, '_' and '-'; anything else (a path,
    // "..") is refused so that scene data cannot reach outside the folder.
    ClipPtr get(std::string_view name);

    // Loads every clip in the folder now (a scene load can warm the cache); returns how many failed.
    int preloadAll();

    // Stems of every .wav/.json in the folder, sorted.
    std::vector<std::string> available() const;

    // Every problem met so far, in the order met, each as logged.
    const ErrorList& errors() const { return errors_; }

    const std::filesystem::path& folder() const { return folder_; }
    void clear();

    static bool isValidName(std::string_view name);

private:
    ClipResult load(const std::string& name) const;

    std::filesystem::path folder_;
    std::map<std::string, ClipPtr, std::less<>> cache_;
    ErrorList errors_;
};

}  // namespace engine
