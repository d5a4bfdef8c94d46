// Cost of one stored-preferences save with the keys the game keeps. Each iteration changes a value
// first, so every save really writes, flushes to disk and renames; the target is well under 5 ms.

#include "engine/platform/Preferences.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const char* what) {
    fs::path dir = fs::temp_directory_path() / ("ironyard-bench-prefs-" + std::string(what) + "-" + std::to_string(::getpid()));
    // A folder of the same name may be left from an earlier process with the same id, so it is
    // cleared first and the benchmark starts without an old preferences file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Twelve integers and one string. "Screenshot" starts at 1, and BM_SaveGameKeys counts on from
// there.
void fillGameKeys(engine::Preferences& prefs) {
    prefs.setInt("UnlockedLevels", 5);
    prefs.setInt("level", 4);
    prefs.setString("CurrentMode", "Medium");
    prefs.setInt("SelectedPlayer", 1);
    prefs.setInt("SelectedWeapon", 2);
    prefs.setInt("SelectedCap", 3);
    prefs.setInt("SelectedGlasses", 1);
    prefs.setInt("SelectedTop", 2);
    prefs.setInt("SelectedBottom", 0);
    prefs.setInt("SelectedShoes", 4);
    prefs.setInt("showConsent", 1);
    prefs.setInt("setConsent", 1);
    prefs.setInt("Screenshot", 1);
}

void BM_SaveGameKeys(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    fs::path dir = freshFolder("save");
    {
        engine::Preferences prefs(dir / "prefs.json");
        fillGameKeys(prefs);
        int n = 1;
        for (auto _ : state) {
            // The increment comes before the store, so the first pass writes 2 over the 1 from
            // fillGameKeys and even that save has a changed value.
            prefs.setInt("Screenshot", ++n);
            if (!prefs.save()) {
                state.SkipWithError("save failed");
                break;
            }
        }
    }
    // The block above has ended, so the preferences object is gone before its folder is removed.
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveGameKeys)->Unit(benchmark::kMillisecond);

void BM_LoadGameKeys(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    fs::path dir = freshFolder("load");
    {
        // The file is written once by an object that is destroyed before timing starts, so the
        // loop below works from what is on disk.
        engine::Preferences prefs(dir / "prefs.json");
        fillGameKeys(prefs);
        prefs.save();
    }
    for (auto _ : state) {
        // A new object per iteration makes the time cover construction, one lookup and
        // destruction. DoNotOptimize keeps the compiler from dropping the unused result.
        engine::Preferences prefs(dir / "prefs.json");
        benchmark::DoNotOptimize(prefs.getInt("UnlockedLevels", 1));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadGameKeys)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
