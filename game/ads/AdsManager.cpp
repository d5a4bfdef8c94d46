/*
 * Runs the game's ads from a table of placements, with one manager kept across scenes. Initialize
 * must come first: it stores the consent answer, starts three networks and requests the first ads.
 * A request then picks the network whose turn it is at that placement and shows its ad if one is
 * ready. On a miss that network is asked to load again, and for NetworkA and NetworkC the
 * placement's fail network gets a try; the adfail guard ends the chain there. Rewards arrive later
 * through callbacks, not through the return value.
 */
#include "game/ads/AdsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/NetworkD.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"

namespace game {

namespace {
constexpr float kFailGuardSeconds = 0.5f;
const char* const kRewardGiven = "Reward Given";
}  // namespace

engine::Ref<AdsManager> AdsManager::Instance;
bool AdsManager::userConsent = false;
std::shared_ptr<engine::NetworkAInterstitial> AdsManager::interstitial;
std::shared_ptr<engine::NetworkABannerView> AdsManager::networkABanner;
std::shared_ptr<engine::NetworkABannerView> AdsManager::networkABigBanner;

AdsManager* AdsManager::find(engine::World& w) {
    if (AdsManager* m = Instance.get()) return m;
    return w.findComponent<AdsManager>();
}

bool AdsManager::claim() {
    // Both create() and Initialize call this, in either order; once it has succeeded, a later call
    // changes nothing.
    if (claimed_) return true;
    // A kept manager that is already gone reads as null here, so a new one may take its place.
    if (AdsManager* kept = Instance.get(); kept && kept != this) return false;
    claimed_ = true;
    if (!Instance.get()) {
        Instance = this;
        // A new run (or a new world in the tests): nothing of an earlier manager's SDK objects stays.
        interstitial.reset();
        networkABanner.reset();
        networkABigBanner.reset();
        userConsent = false;
    }
    // The turn indexes, initialized_ and the rewarded video are members, so they last across
    // scenes only because this object does.
    world().keepAlive(&object());

    // The ids are account settings, never written in code; scene data may set them for a test.
    if (auto* p = world().module<engine::Platform>()) {
        const engine::Settings& s = p->settings();
        auto fill = [&](std::string& field, const char* key) {
            // A value already present wins, so ids from scene data stay; a missing setting leaves
            // the field empty.
            if (field.empty()) field = s.getString(key, "");
        };
        fill(NetworkAAppId, "ads.networkA.appId");
        fill(NetworkAInterstitialId, "ads.networkA.interstitialId");
        fill(NetworkABannerId, "ads.networkA.bannerId");
        fill(NetworkABigBannerId, "ads.networkA.bigBannerId");
        fill(NetworkARewardedVideoId, "ads.networkA.rewardedVideoId");
        fill(NetworkCGameId, "ads.networkC.gameId");
        fill(NetworkDSdkKey, "ads.networkD.sdkKey");
    }
    return true;
}

void AdsManager::create() {
    if (!claim()) {
        engine::log::trace("AdsManager: one is already kept; this copy removes itself");
        world().destroy(&object());
    }
}

void AdsManager::onDestroy() {
    // A duplicate that removes itself also comes through here; without this test it would drop the
    // ads of the kept manager.
    if (Instance.get() == this) {
        interstitial.reset();
        networkABanner.reset();
        networkABigBanner.reset();
        Instance.reset();
    }
}

// The bounds check for both overloads: a number outside the table gives null, which callers take
// as nothing to show. With 3 rows, 0 to 2 are valid.
const AdPlaceholder* AdsManager::row(int placement) const {
    if (placement < 0 || static_cast<size_t>(placement) >= adPlaceholdersList.size()) return nullptr;
    return &adPlaceholdersList[static_cast<size_t>(placement)];
}
// Reuses the const lookup; the cast only takes off the const added on this line, since this object
// is not const here.
AdPlaceholder* AdsManager::row(int placement) {
    return const_cast<AdPlaceholder*>(static_cast<const AdsManager*>(this)->row(placement));
}

bool AdsManager::ready(const char* request) const {
    if (initialized_) return true;
    // Without an answer to the consent question no network may start, so an early request waits
    // for nothing and shows nothing.
    if (!earlyRequestReported_) {
        engine::log::info("AdsManager: {} before Initialize is ignored", request);
        // The cast lets a const query remember that it has reported, so repeated early requests
        // log one line, not one each.
        const_cast<AdsManager*>(this)->earlyRequestReported_ = true;
    }
    return false;
}

// ----- turns ---------------------------------------------------------------------------------------

void AdsManager::ShowInterstitial(int placement) {
    AdPlaceholder* r = row(placement);
    // ready() is asked last, so its single log line is not spent on a placement with nothing to
    // show. The empty test also keeps count above zero for the modulo below.
    if (!r || r->interstitialAds.empty() || !ready("an interstitial")) return;
    engine::log::info("AdsManager: placement {} asks for an interstitial", placement);
    const int count = static_cast<int>(r->interstitialAds.size());
    // The index is also a described field, so it can arrive outside the list; it then starts again
    // at the first entry.
    if (r->interstitialAdCallIndex < 0 || r->interstitialAdCallIndex >= count) r->interstitialAdCallIndex = 0;
    // With two networks and index 1, this takes the second entry, and the index then wraps to (1 +
    // 1) % 2 = 0.
    const InterstitialAdNetwork network = r->interstitialAds[static_cast<size_t>(r->interstitialAdCallIndex)];
    // The turn moves on before the dispatch, so whatever the network does the next request goes to
    // the next one in the list.
    r->interstitialAdCallIndex = (r->interstitialAdCallIndex + 1) % count;
    dispatchInterstitial(network, placement);
}

// Takes turns as ShowInterstitial does, but with its own list and index, so the two kinds do not
// move each other's turn. True means that an ad was started, not that the reward was earned.
bool AdsManager::ShowRewardedVideo(int placement) {
    AdPlaceholder* r = row(placement);
    if (!r || r->rewardedAds.empty() || !ready("a rewarded video")) return false;
    const int count = static_cast<int>(r->rewardedAds.size());
    if (r->rewardedAdCallIndex < 0 || r->rewardedAdCallIndex >= count) r->rewardedAdCallIndex = 0;
    const RewardedAdNetwork network = r->rewardedAds[static_cast<size_t>(r->rewardedAdCallIndex)];
    r->rewardedAdCallIndex = (r->rewardedAdCallIndex + 1) % count;
    return dispatchRewarded(network, placement);
}

void AdsManager::dispatchInterstitial(InterstitialAdNetwork network, int placement) {
    switch (network) {
        case InterstitialAdNetwork::NetworkA: ShowNetworkAInterstitial(placement); break;
        case InterstitialAdNetwork::NetworkC: ShowNetworkCAd(placement); break;
        case InterstitialAdNetwork::NetworkD: ShowNetworkDAd(placement); break;
        // Both end the request with nothing shown, so a fail entry of None means no second try.
        case InterstitialAdNetwork::NetworkB:
        case InterstitialAdNetwork::None: break;
    }
}

bool AdsManager::dispatchRewarded(RewardedAdNetwork network, int placement) {
    switch (network) {
        case RewardedAdNetwork::NetworkA: return ShowRewardedNetworkA(placement);
        case RewardedAdNetwork::NetworkC: return ShowAdRewardedNetworkC(placement);
        // False here tells the caller that no video was started; the turn has moved on all the
        // same.
        case RewardedAdNetwork::NetworkB:
        case RewardedAdNetwork::NetworkD:
        case RewardedAdNetwork::None: return false;
    }
    return false;
}

bool AdsManager::armFailGuard() {
    // The fail network comes here too when it misses, and finding the guard set ends the chain,
    // even when it is the same network that just missed. Interstitials and rewarded videos share
    // the guard, so a miss of one kind also holds back the other's miss path.
    if (adfail) return false;
    adfail = true;
    // A fresh half second from this miss: an older timer must not clear the new guard early.
    if (!guardTimer_.empty()) stop(guardTimer_);
    guardTimer_ = start(ClearFailGuard());
    return true;
}

// The wait runs on scaled time, so while the game is frozen the guard stays set until an ad is
// shown. Emptying the handle tells armFailGuard that there is no timer left to stop.
engine::Routine AdsManager::ClearFailGuard() {
    co_await engine::wait(kFailGuardSeconds);
    adfail = false;
    guardTimer_ = {};
}

// ----- networks ------------------------------------------------------------------------------------

void AdsManager::ShowNetworkAInterstitial(int placement) {
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        // A shown ad lifts the guard, so a miss right after it may reload and fall back at once.
        adfail = false;
        return;
    }
    if (!armFailGuard()) return;
    // This comes after the guard because it replaces the interstitial object; repeated misses
    // within the half second would otherwise discard the one still loading.
    RequestInterstitial();
    // This method can be called directly with a number outside the table; the reload still happens
    // then, but there is no fail network to try.
    if (const AdPlaceholder* r = row(placement)) dispatchInterstitial(r->interstitialFailAd, placement);
}

void AdsManager::ShowNetworkCAd(int placement) {
    engine::World& w = world();
    if (engine::NetworkC::isReady(w)) {
        engine::NetworkC::show(w);
        adfail = false;
        return;
    }
    if (!armFailGuard()) return;
    // Starts the network if it has not been started yet; otherwise this changes nothing and the
    // request just moves on to the fail network.
    InitializeNetworkC();
    if (const AdPlaceholder* r = row(placement)) dispatchInterstitial(r->interstitialFailAd, placement);
}

// The placement is not used: a miss here asks for a new preload and goes to no fail network, so
// NetworkD is the end of a chain.
void AdsManager::ShowNetworkDAd(int) {
    engine::World& w = world();
    if (engine::NetworkD::hasPreloadedInterstitial(w)) {
        engine::NetworkD::showInterstitial(w);
        // Fetches the next ad at once, so that a later turn can find one ready.
        engine::NetworkD::preloadInterstitial(w);
        adfail = false;
        return;
    }
    if (!armFailGuard()) return;
    engine::NetworkD::preloadInterstitial(w);
}

bool AdsManager::ShowRewardedNetworkA(int placement) {
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        rewardBasedVideo->show();
        adfail = false;
        return true;
    }
    if (!armFailGuard()) return false;
    RequestRewardBasedVideo();
    const AdPlaceholder* r = row(placement);
    // If the fail network misses too, its guard check returns false, so the caller gets false when
    // neither had a video.
    return r ? dispatchRewarded(r->rewardedFailAd, placement) : false;
}

bool AdsManager::ShowAdRewardedNetworkC(int placement) {
    engine::World& w = world();
    if (engine::NetworkC::isReady(w, engine::NetworkC::kRewardedPlacement)) {
        // The result arrives after this call has returned, when the manager may be gone; the
        // reference then reads as null and the result is dropped.
        engine::Ref<AdsManager> self(this);
        engine::NetworkC::show(w, engine::NetworkC::kRewardedPlacement, [self](engine::NetworkCShowResult result) {
            if (AdsManager* m = self.get()) m->AdCallbackhanler(result);
        });
        adfail = false;
        return true;
    }
    if (!armFailGuard()) return false;
    InitializeNetworkC();
    const AdPlaceholder* r = row(placement);
    return r ? dispatchRewarded(r->rewardedFailAd, placement) : false;
}

// Only a video watched to its end leads to the reward; a failed or skipped one is just logged.
void AdsManager::AdCallbackhanler(engine::NetworkCShowResult result) {
    switch (result) {
        case engine::NetworkCShowResult::Failed: engine::log::info("Ad failed"); break;
        case engine::NetworkCShowResult::Skipped: engine::log::info("Ad Skipped"); break;
        case engine::NetworkCShowResult::Finished:
            RewardedAdCompletedCallback();
            engine::log::info("Ad Finished. Rewarding player...");
            break;
    }
}

// The common end of both rewarded paths: NetworkA's rewarded event and NetworkC's Finished result.
// The on-screen text is optional and is skipped when the scene has no such object or it has no
// Text.
void AdsManager::RewardedAdCompletedCallback() {
    engine::log::info("{}", kRewardGiven);
    if (engine::Object* o = world().find("DebugText"))
        if (auto* t = o->getComponent<engine::Text>()) t->text = kRewardGiven;
}

// ----- banners -------------------------------------------------------------------------------------

void AdsManager::ShowBanner(int placement) {
    // Banners do not ask ready(): until Initialize has made the views, the pointer checks further
    // down turn the request into nothing.
    const AdPlaceholder* r = row(placement);
    if (!r) return;
    engine::log::info("AdsManager: placement {} asks for its banner", placement);
    if (r->bannerAd == BannerAdNetwork::NetworkA) ShowNetworkABanner();
}

void AdsManager::ShowBigBanner(int placement) {
    const AdPlaceholder* r = row(placement);
    if (r && r->bigBannerAd == BigBannerAdNetwork::NetworkA) ShowNetworkABigBanner();
}

void AdsManager::ShowNetworkABanner() {
    if (!networkABanner) return;
    // Each show loads a new ad, so the request carries the consent answer as it stands now.
    networkABanner->loadAd(createAdRequest());
    networkABanner->show();
}

void AdsManager::ShowNetworkABigBanner() {
    if (!networkABigBanner) return;
    networkABigBanner->loadAd(createAdRequest());
    networkABigBanner->show();
}

void AdsManager::HideBanner() {
    if (networkABanner) networkABanner->hide();
}

void AdsManager::HideBigBanner() {
    if (networkABigBanner) networkABigBanner->hide();
}

// ----- NetworkA requests -------------------------------------------------------------------------

engine::AdRequest AdsManager::createAdRequest() const {
    engine::AdRequest request;
    if (userConsent) request.addExtra("color_bg", "9B30FF");
    else request.addExtra("npa", "1");  // the network's flag for non-personalised ads
    return request;
}

void AdsManager::RequestInterstitial() {
    // A new object takes the place of the old one, so an ad that was loaded but not shown is given
    // up.
    interstitial = engine::NetworkA::newInterstitial(world(), NetworkAInterstitialId);
    interstitial->loadAd(createAdRequest());
}

void AdsManager::RequestBanner() {
    // Only creates the view; the ad itself is loaded when ShowNetworkABanner runs.
    networkABanner = engine::NetworkA::newBannerView(world(), NetworkABannerId, engine::AdSize::Banner, engine::AdPosition::Top);
}

void AdsManager::RequestBigBanner() {
    networkABigBanner =
        engine::NetworkA::newBannerView(world(), NetworkABigBannerId, engine::AdSize::MediumRectangle, engine::AdPosition::BottomRight);
}

void AdsManager::RequestRewardBasedVideo() {
    // An existing video object is kept, because the handlers from RewardedEvents are attached to
    // it.
    if (!rewardBasedVideo) rewardBasedVideo = engine::NetworkA::rewardedVideo(world());
    rewardBasedVideo->loadAd(engine::AdRequest{}, NetworkARewardedVideoId);
}

// ----- initialisation ----------------------------------------------------------------------------

void AdsManager::Initialize(bool consent) {
    // The consent screen may find this manager before its create() has run, so the ids are filled
    // here before any network needs them. It must also precede the consent line, since a first
    // claim sets userConsent to false.
    claim();
    initialized_ = true;
    // Set before the networks start, because InitializeNetworkA sends its first interstitial
    // request through createAdRequest.
    userConsent = consent;
    InitializeNetworkC();
    InitializeNetworkA();
    // NetworkD takes the answer as text, and gets it before NetworkDInit starts its SDK.
    engine::NetworkD::setHasUserConsent(world(), consent ? "True" : "False");
    NetworkDInit();
}

void AdsManager::InitializeNetworkC() {
    engine::World& w = world();
    // The check lets the miss paths call this freely without starting the network twice.
    if (!engine::NetworkC::isInitialized(w)) engine::NetworkC::initialize(w, NetworkCGameId, false);
}

void AdsManager::InitializeNetworkA() {
    engine::World& w = world();
    engine::NetworkA::initialize(w, NetworkAAppId);
    RequestInterstitial();
    RequestBanner();
    RequestBigBanner();
    rewardBasedVideo = engine::NetworkA::rewardedVideo(w);
    // Handlers are attached between fetching the video object and loading it, so the events of the
    // first load reach them.
    RewardedEvents();
    RequestRewardBasedVideo();
}

void AdsManager::RewardedEvents() {
    if (!rewardBasedVideo) return;
    engine::Ref<AdsManager> self(this);
    engine::NetworkARewardedEvents e;
    e.loaded = [] { engine::log::info("HandleRewardBasedVideoLoaded event received"); };
    e.failedToLoad = [](const std::string& message) {
        engine::log::info("HandleRewardBasedVideoFailedToLoad event received with message: {}", message);
    };
    e.opening = [] { engine::log::info("HandleRewardBasedVideoOpened event received"); };
    e.started = [] { engine::log::info("HandleRewardBasedVideoStarted event received"); };
    // The one handler that does more than log. It holds a reference, not a bare pointer, so an
    // event that outlives the manager pays nothing and is still logged.
    e.rewarded = [self](const engine::NetworkAReward& reward) {
        if (AdsManager* m = self.get()) m->RewardedAdCompletedCallback();
        engine::log::info("HandleRewardBasedVideoRewarded event received for {} {}", reward.amount, reward.type);
    };
    e.closed = [] { engine::log::info("HandleRewardBasedVideoClosed event received"); };
    e.leavingApplication = [] { engine::log::info("HandleRewardBasedVideoLeftApplication event received"); };
    rewardBasedVideo->subscribe(*this, std::move(e));
}

void AdsManager::NetworkDInit() {
    engine::World& w = world();
    // The key goes in before the SDK starts, and the preload comes last so that the first NetworkD
    // turn can have an ad.
    engine::NetworkD::setSdkKey(w, NetworkDSdkKey);
    engine::NetworkD::initializeSdk(w);
    engine::NetworkD::createPluginObject(w);
    engine::NetworkD::preloadInterstitial(w);
}

void AdsManager::describe(engine::Describe<AdsManager>& d) {
    // The shared ad objects, the consent answer and the guard are run-time state and are not
    // described.
    d.field("adPlaceholdersList", &AdsManager::adPlaceholdersList)
        .field("NetworkAAppId", &AdsManager::NetworkAAppId)
        .field("NetworkAInterstitialId", &AdsManager::NetworkAInterstitialId)
        .field("NetworkABannerId", &AdsManager::NetworkABannerId)
        .field("NetworkABigBannerId", &AdsManager::NetworkABigBannerId)
        .field("NetworkARewardedVideoId", &AdsManager::NetworkARewardedVideoId)
        .field("NetworkCGameId", &AdsManager::NetworkCGameId)
        .field("NetworkDSdkKey", &AdsManager::NetworkDSdkKey);
    // Besides the placement requests, the single network steps can be called by name, which is why
    // they check the row or the object themselves.
    d.op("ShowInterstitial", &AdsManager::ShowInterstitial)
        .op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .op("ShowBanner", &AdsManager::ShowBanner)
        .op("ShowBigBanner", &AdsManager::ShowBigBanner)
        .op("HideBanner", &AdsManager::HideBanner)
        .op("HideBigBanner", &AdsManager::HideBigBanner)
        .op("Initialize", &AdsManager::Initialize)
        .op("ShowNetworkAInterstitial", &AdsManager::ShowNetworkAInterstitial)
        .op("ShowNetworkCAd", &AdsManager::ShowNetworkCAd)
        .op("ShowNetworkDAd", &AdsManager::ShowNetworkDAd)
        .op("ShowRewardedNetworkA", &AdsManager::ShowRewardedNetworkA)
        .op("ShowAdRewardedNetworkC", &AdsManager::ShowAdRewardedNetworkC)
        .op("RewardedAdCompletedCallback", &AdsManager::RewardedAdCompletedCallback)
        .op("RequestInterstitial", &AdsManager::RequestInterstitial)
        .op("RequestBanner", &AdsManager::RequestBanner)
        .op("RequestBigBanner", &AdsManager::RequestBigBanner)
        .op("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo)
        .op("InitializeNetworkC", &AdsManager::InitializeNetworkC)
        .op("InitializeNetworkA", &AdsManager::InitializeNetworkA)
        .op("NetworkDInit", &AdsManager::NetworkDInit);
}

}  // namespace game
