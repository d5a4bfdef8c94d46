/*
 * Runs the placements of one ad network, with its state kept in the world's AdNetworkHost. The
 * first initialize with a game id creates both placements and starts their loads; isReady and show
 * then find them by name. A show hands the ad to the host's full-screen slot, and the closing
 * callback starts the next load before it reports the result. A failed load is retried from the
 * placement's tick.
 */
#include "engine/packages/adnetworks/NetworkC.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkHost.h"
#include "engine/packages/adnetworks/AdNetworkState.h"
#include "engine/packages/adnetworks/AdUnit.h"
#include "engine/packages/adnetworks/MaskedId.h"

namespace engine {

namespace {

// A placement keeps itself stocked: it loads when the SDK starts, after each show and after a miss.
class NetworkCPlacement : public AdUnit {
public:
    NetworkCPlacement(AdNetworkHost& host, std::string name) : AdUnit(host, "NetworkC", std::move(name), {}) {}
    void load() {
        if (AdNetworkHost* h = host()) beginLoad(h->networkCFillRate);
    }
    void used() { markShown(); }

protected:
    // Only notes the miss; the new load waits for tick, so it is not started from inside the
    // failure report.
    void failedToLoad(const std::string&) override { retry_ = true; }
    void tick() override {
        AdUnit::tick();
        if (retry_) {
            // Cleared before load(), so that a failure reported during that call can set it again
            // instead of being erased.
            retry_ = false;
            load();
        }
    }

private:
    bool retry_ = false;
};

// Returns nullptr for a name that initialize did not register. The cast relies on the map holding
// NetworkCPlacement objects, which is what initialize stores.
NetworkCPlacement* placementOf(World& w, const std::string& name) {
    auto& s = AdNetworkHost::of(w).networkC();
    auto it = s.placements.find(name.empty() ? NetworkC::kDefaultPlacement : name);
    return it == s.placements.end() ? nullptr : static_cast<NetworkCPlacement*>(it->second.get());
}

}  // namespace

bool NetworkC::isInitialized(World& w) { return AdNetworkHost::of(w).networkC().initialized; }
int NetworkC::initializeCount(World& w) { return AdNetworkHost::of(w).networkC().initializeCount; }

// Only the first call with a game id takes effect: later ones keep the first id and test mode and
// leave the count at 1. An empty id changes nothing, so a later call can still succeed.
void NetworkC::initialize(World& w, const std::string& gameId, bool testMode) {
    AdNetworkHost& host = AdNetworkHost::of(w);
    auto& s = host.networkC();
    if (gameId.empty()) {
        log::error("NetworkC: not initialised: no game id (setting \"ads.networkC.gameId\")");
        return;
    }
    if (s.initialized) return;
    s.initialized = true;
    ++s.initializeCount;
    s.gameId = gameId;
    s.testMode = testMode;
    log::info("NetworkC: initialised with game {}{}", maskedId(gameId), testMode ? " in test mode" : "");
    for (const char* name : {kDefaultPlacement, kRewardedPlacement}) {
        auto p = host.make<NetworkCPlacement>(name);
        p->load();
        s.placements[name] = p;
    }
}

bool NetworkC::isReady(World& w, const std::string& placement) {
    if (!isInitialized(w)) return false;
    NetworkCPlacement* p = placementOf(w, placement);
    return p && p->isLoaded();
}

void NetworkC::show(World& w, const std::string& placement, std::function<void(NetworkCShowResult)> result) {
    const std::string name = placement.empty() ? kDefaultPlacement : placement;
    NetworkCPlacement* p = isInitialized(w) ? placementOf(w, name) : nullptr;
    // Covers an SDK not started, an unknown name and an ad that is still loading or already used.
    if (!p || !p->isLoaded()) {
        log::warn("NetworkC: placement \"{}\" is not ready", name);
        if (result) result(NetworkCShowResult::Failed);
        return;
    }
    AdNetworkHost& host = AdNetworkHost::of(w);
    // The callback may run long after this call, so it holds the placement weakly and skips the
    // reload if the placement has gone.
    std::weak_ptr<AdUnit> weak = p->weak_from_this();
    const bool up = host.showFullScreen("NetworkC " + name, [weak, result](bool completed) {
        if (auto unit = weak.lock()) static_cast<NetworkCPlacement*>(unit.get())->load();
        if (result) result(completed ? NetworkCShowResult::Finished : NetworkCShowResult::Skipped);
    });
    // When the host refuses the show, the ad is not marked as shown and can be tried again.
    if (!up) {
        if (result) result(NetworkCShowResult::Failed);
        return;
    }
    p->used();
}

}  // namespace engine
