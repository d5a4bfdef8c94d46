#pragma once
// What the fuzz targets share: a private scratch folder for loaders that only read files, and the
// log kept quiet so a run is as fast as the loaders are.
#include "engine/core/Log.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// A folder of this process's own under /dev/shm (memory, not the disk) or the temporary folder.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto d = base / ("ironyard-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        spdlog::set_level(spdlog::level::off);
        return d;
    }();
    return dir;
}

// Writes the input where a loader will read it.
inline void put(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz
