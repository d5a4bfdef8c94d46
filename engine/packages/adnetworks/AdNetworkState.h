/*
 * Plain per-world records without logic of their own; the host creates one of each and the network
 * code reads and writes them.
 */
#pragma once
// What each stand-in network keeps for its world, held by the host.
#include "engine/core/Handle.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class AdUnit;
class NetworkARewardedVideo;
class Object;

struct NetworkAState {
    bool initialized = false;
    int initializeCount = 0;
    std::string appId;
    // The host tracks units only weakly, so this pointer is what keeps the shared video alive
    // between calls.
    std::shared_ptr<NetworkARewardedVideo> rewarded;
};

struct NetworkCState {
    bool initialized = false;
    int initializeCount = 0;
    bool testMode = false;
    std::string gameId;
    std::map<std::string, std::shared_ptr<AdUnit>> placements;
};

struct NetworkDState {
    bool initialized = false;
    std::string sdkKey;
    std::string consent;
    std::shared_ptr<AdUnit> interstitial;
    Ref<Object> plugin;
};

}  // namespace engine
