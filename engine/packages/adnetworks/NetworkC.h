#pragma once
// Stand-in for the NetworkC SDK: initialise with a game id, then placements by name ("video" is
// the default one, "rewardedVideo" the rewarded one) report readiness and show with a result. A
// placement starts loading when the SDK starts and loads again after every show or miss.
#include <functional>
#include <string>

namespace engine {

class World;

enum class NetworkCShowResult { Failed, Skipped, Finished };

class NetworkC {
public:
    static constexpr const char* kDefaultPlacement = "video";
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    static bool isInitialized(World& w);
    static void initialize(World& w, const std::string& gameId, bool testMode);
    static int initializeCount(World& w);
    // An empty placement means the default one.
    static bool isReady(World& w, const std::string& placement = {});
    // Shows the placement when ready; the result arrives when the ad closes (Failed at once when
    // nothing was ready).
    static void show(World& w, const std::string& placement = {}, std::function<void(NetworkCShowResult)> result = {});
};

}  // namespace engine
