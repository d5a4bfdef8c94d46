#pragma once
// The one ad manager of a run. Screens ask it for a placement by number; the placement table says
// which networks take turns there, which one steps in when the one whose turn it is has nothing
// ready, and whether banners show. Its object ("AdsManager") is kept across scenes; a second one
// removes itself.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/packages/adnetworks/NetworkA.h"
#include "engine/packages/adnetworks/NetworkC.h"
#include "game/ads/AdPlaceholder.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class AdsManager : public engine::Behaviour {
public:
    static engine::Ref<AdsManager> Instance;

private:
    bool adfail = false;

public:
    static bool userConsent;
    std::vector<AdPlaceholder> adPlaceholdersList;
    // Left empty in scene data: the settings "ads.networkA.appId" ... "ads.networkD.sdkKey" fill them.
    std::string NetworkAAppId;
    std::string NetworkAInterstitialId;
    std::string NetworkABannerId;
    std::string NetworkABigBannerId;
    std::string NetworkARewardedVideoId;
    std::string NetworkCGameId;
    std::string NetworkDSdkKey;
    static std::shared_ptr<engine::NetworkAInterstitial> interstitial;
    static std::shared_ptr<engine::NetworkABannerView> networkABanner;
    static std::shared_ptr<engine::NetworkABannerView> networkABigBanner;
    std::shared_ptr<engine::NetworkARewardedVideo> rewardBasedVideo;

    void create() override;

    // ----- requests -----
    void ShowInterstitial(int placement);
    bool ShowRewardedVideo(int placement);
    void ShowBanner(int placement);
    void ShowBigBanner(int placement);
    void HideBanner();
    void HideBigBanner();
    void Initialize(bool consent);

    // ----- networks -----
    void ShowNetworkAInterstitial(int placement);
    void ShowNetworkCAd(int placement);
    void ShowNetworkDAd(int placement);
    bool ShowRewardedNetworkA(int placement);
    bool ShowAdRewardedNetworkC(int placement);
    void AdCallbackhanler(engine::NetworkCShowResult result);
    void RewardedAdCompletedCallback();
    void ShowNetworkABanner();
    void ShowNetworkABigBanner();

    // ----- NetworkA requests and set-up -----
    void RequestInterstitial();
    void RequestBanner();
    void RequestBigBanner();
    void RequestRewardBasedVideo();
    engine::AdRequest createAdRequest() const;
    void InitializeNetworkC();
    void InitializeNetworkA();
    void RewardedEvents();
    void NetworkDInit();

    // For tests and the console: the one-shot fail guard, and whether Initialize has run.
    bool failGuardSet() const { return adfail; }
    bool initialized() const { return initialized_; }

    static void describe(engine::Describe<AdsManager>& d);

    // The kept manager, or (before its creation step) the first one in the loaded scenes.
    static AdsManager* find(engine::World& w);

protected:
    void onDestroy() override;

private:
    // Makes this the kept instance (once) and fills empty ids from the settings. False when another
    // instance is already kept: this one is then on its way out.
    bool claim();
    const AdPlaceholder* row(int placement) const;
    AdPlaceholder* row(int placement);
    bool ready(const char* request) const;
    void dispatchInterstitial(InterstitialAdNetwork network, int placement);
    bool dispatchRewarded(RewardedAdNetwork network, int placement);
    // The miss path's first two steps: false when the guard is already set; otherwise sets it and
    // starts the timer that clears it after half a second of scaled time.
    bool armFailGuard();
    engine::Routine ClearFailGuard();

    bool claimed_ = false;
    bool initialized_ = false;
    bool earlyRequestReported_ = false;
    engine::RoutineHandle guardTimer_;
};

}  // namespace game
