#pragma once
// Stand-in for the NetworkA SDK: initialise with an app id; interstitial objects, banner views and
// one shared rewarded-video object, each loaded with a request that carries key/value extras.
#include "engine/packages/adnetworks/AdNetworkHost.h"
#include "engine/packages/adnetworks/AdUnit.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class Component;

// What an ad is asked for with: extras are the network's targeting flags.
struct AdRequest {
    std::map<std::string, std::string> extras;
    AdRequest& addExtra(const std::string& key, const std::string& value) {
        extras[key] = value;
        return *this;
    }
};

class NetworkAInterstitial : public AdUnit {
public:
    void loadAd(const AdRequest& request);
    // Shows it full screen when loaded; the object is used up by the show.
    void show();
    const AdRequest& lastRequest() const { return request_; }

private:
    friend class AdNetworkHost;
    NetworkAInterstitial(AdNetworkHost& host, std::string unitId);
    AdRequest request_;
};

class NetworkABannerView : public AdUnit {
public:
    ~NetworkABannerView() override;
    void loadAd(const AdRequest& request);
    // The strip shows once the ad has loaded, and stays until hidden.
    void show();
    void hide();
    bool wantsShown() const { return visible_; }
    // Whether the strip is on screen now.
    bool onScreen();
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    const AdRequest& lastRequest() const { return request_; }
    void tick() override;

private:
    friend class AdNetworkHost;
    NetworkABannerView(AdNetworkHost& host, std::string unitId, AdSize size, AdPosition position);
    AdSize size_;
    AdPosition position_;
    AdRequest request_;
    bool visible_ = false;
    Ref<Object> strip_;
};

struct NetworkAReward {
    std::string type;
    double amount = 0;
};

// The rewarded-video events a game subscribes to.
struct NetworkARewardedEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> started;
    std::function<void(const NetworkAReward&)> rewarded;
    std::function<void()> closed;
    std::function<void()> leavingApplication;
};

class NetworkARewardedVideo : public AdUnit {
public:
    void loadAd(const AdRequest& request, const std::string& unitId);
    // Plays it full screen when loaded: opening, started, then rewarded (watched to the end) and closed.
    void show();
    // One subscription per owner: subscribing again replaces the owner's earlier handlers, so a
    // game that subscribes on every initialisation still hears each event once. A destroyed owner's
    // handlers are dropped.
    void subscribe(const Component& owner, NetworkARewardedEvents events);
    size_t subscriptionCount() const;
    const std::string& loadedUnitId() const { return loadUnitId_; }

private:
    friend class AdNetworkHost;
    explicit NetworkARewardedVideo(AdNetworkHost& host);
    void loaded() override;
    void failedToLoad(const std::string& message) override;
    template <class F>
    void emit(F&& call);
    struct Subscription {
        Handle owner;
        NetworkARewardedEvents events;
    };
    std::vector<Subscription> subs_;
    std::string loadUnitId_;
};

class NetworkA {
public:
    static void initialize(World& w, const std::string& appId);
    static bool initialized(World& w);
    static int initializeCount(World& w);
    static std::shared_ptr<NetworkAInterstitial> newInterstitial(World& w, const std::string& unitId);
    static std::shared_ptr<NetworkABannerView> newBannerView(World& w, const std::string& unitId, AdSize size, AdPosition position);
    // The SDK's single rewarded-video object.
    static std::shared_ptr<NetworkARewardedVideo> rewardedVideo(World& w);
    static constexpr const char* kRewardType = "Reward";
    static constexpr double kRewardAmount = 1;
};

}  // namespace engine
