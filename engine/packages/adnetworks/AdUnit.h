#pragma once
// One loadable ad of a stand-in network: it is asked to load, and a short real-time delay later it
// is either filled (ready to show) or not, as the network's fill rate and the world's seeded
// generator decide. Showing uses it up; the next show needs a new load.
#include "engine/core/Handle.h"

#include <memory>
#include <string>

namespace engine {

class AdNetworkHost;

enum class AdState { Empty, Loading, Loaded, Failed, Shown };
const char* adStateName(AdState s);

class AdUnit : public std::enable_shared_from_this<AdUnit> {
public:
    virtual ~AdUnit() = default;
    AdUnit(const AdUnit&) = delete;
    AdUnit& operator=(const AdUnit&) = delete;

    AdState state();
    bool isLoaded() { return state() == AdState::Loaded; }
    const std::string& network() const { return network_; }
    const std::string& kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    // Why the last load failed ("" when it did not).
    const std::string& failure() const { return failure_; }

    // The host's frame step: finishes a load whose delay is over.
    virtual void tick();

protected:
    AdUnit(AdNetworkHost& host, std::string network, std::string kind, std::string unitId);

    // Starts a load; `refusal` non-empty fails it at once (no SDK, no unit id) with that message.
    void beginLoad(float fillRate, const std::string& refusal = {});
    void markShown() { state_ = AdState::Shown; }
    AdNetworkHost* host() const { return host_.get(); }
    std::string label() const;

    // Called once when a load ends.
    virtual void loaded() {}
    virtual void failedToLoad(const std::string& /*message*/) {}

private:
    void settle();

    Ref<AdNetworkHost> host_;
    std::string network_, kind_, unitId_;
    AdState state_ = AdState::Empty;
    double readyAt_ = 0;
    bool filled_ = false;
    std::string failure_;
};

}  // namespace engine
