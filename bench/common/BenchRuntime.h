#pragma once
// The whole runtime, headless, for a benchmark: its stored preferences (with the chosen level) and
// any generated scenes in a folder of its own, removed again at the end.
#include "app/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace bench {

class BenchRuntime {
public:
    // `scenes`: file name to scene, written where --test-data finds them (none: the game's own data).
    BenchRuntime(const std::string& name, int level, const std::map<std::string, nlohmann::json>& scenes = {})
        : dir_(std::filesystem::temp_directory_path() / ("ironyard-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_ / "scenes");
        for (const auto& [file, scene] : scenes) std::ofstream(dir_ / "scenes" / (file + ".json")) << scene.dump();
        std::ofstream(dir_ / "prefs.json") << nlohmann::json{{"format", 1}, {"values", {{"level", level}}}}.dump();
        app::Options opts;
        opts.headless = true;
        opts.prefs = (dir_ / "prefs.json").string();
        if (!scenes.empty()) opts.testData = dir_.string();
        rt_ = std::make_unique<app::Runtime>(opts);
        std::string err;
        if (!rt_->init(err)) throw std::runtime_error(err);
    }
    ~BenchRuntime() {
        rt_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BenchRuntime(const BenchRuntime&) = delete;
    BenchRuntime& operator=(const BenchRuntime&) = delete;

    engine::World& world() { return rt_->world(); }
    void load(const std::string& scene) {
        if (!world().scenes().loadNow(scene)) throw std::runtime_error("cannot load " + scene);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<app::Runtime> rt_;
};

}  // namespace bench
