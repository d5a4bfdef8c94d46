// The stored preferences: a bad file is kept aside, a good one loads, and the next save reads back.
#include "FuzzSupport.h"

#include "engine/platform/Preferences.h"

#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto dir = fuzz::scratch() / "prefs";
    const auto file = dir / "prefs.json";
    fuzz::put(file, data, size);
    {
        engine::Preferences prefs(file);
        // Whatever loaded must survive a save and a second read unchanged.
        std::vector<std::pair<std::string, std::string>> before;
        for (const auto& k : prefs.keys()) before.emplace_back(k, prefs.describe(k));
        prefs.setInt("fuzz.touched", 1);
        if (prefs.save()) {
            engine::Preferences again(file);
            for (const auto& [key, shown] : before)
                if (key != "fuzz.touched" && again.describe(key) != shown) std::abort();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
