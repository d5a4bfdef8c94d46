/*
 * Offers one network's interstitials, banners and rewarded video on top of AdUnit and the world's
 * host. Loads are refused until initialize() has accepted an app id. Interstitials and banners
 * belong to whoever asked for them, while the rewarded video is one shared unit per world that
 * reports to subscribers through emit(). Full-screen kinds are used up by showing; a banner stays
 * loaded and merely has its strip switched on and off.
 */
#include "engine/packages/adnetworks/NetworkA.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkState.h"
#include "engine/packages/adnetworks/MaskedId.h"

#include <algorithm>

namespace engine {

namespace {
// Returns the reason a load cannot start, or an empty string when it can, which beginLoad() takes
// as permission. The SDK check comes first, so with both missing that is the reason given.
std::string refusalFor(AdNetworkHost& host, const std::string& unitId) {
    if (!host.networkA().initialized) return "the SDK is not initialised";
    if (unitId.empty()) return "no ad unit id";
    return {};
}
}  // namespace

// ----- SDK ---------------------------------------------------------------------------------------

void NetworkA::initialize(World& w, const std::string& appId) {
    auto& s = AdNetworkHost::of(w).networkA();
    // An empty id changes nothing, so an earlier successful initialisation stays in force.
    if (appId.empty()) {
        log::error("NetworkA: not initialised: no app id (setting \"ads.networkA.appId\")");
        return;
    }
    s.initialized = true;
    // Counts every accepted call, repeats included.
    ++s.initializeCount;
    s.appId = appId;
    log::info("NetworkA: initialised with app {}", maskedId(appId));
}

bool NetworkA::initialized(World& w) { return AdNetworkHost::of(w).networkA().initialized; }
int NetworkA::initializeCount(World& w) { return AdNetworkHost::of(w).networkA().initializeCount; }

std::shared_ptr<NetworkAInterstitial> NetworkA::newInterstitial(World& w, const std::string& unitId) {
    // The caller must keep the returned pointer: the host's list is weak, and the unit dies with
    // its last owner.
    return AdNetworkHost::of(w).make<NetworkAInterstitial>(unitId);
}

std::shared_ptr<NetworkABannerView> NetworkA::newBannerView(World& w, const std::string& unitId, AdSize size, AdPosition position) {
    return AdNetworkHost::of(w).make<NetworkABannerView>(unitId, size, position);
}

std::shared_ptr<NetworkARewardedVideo> NetworkA::rewardedVideo(World& w) {
    AdNetworkHost& host = AdNetworkHost::of(w);
    auto& s = host.networkA();
    // Made on first request and then shared, so subscriptions outlast the code that asked for the
    // video.
    if (!s.rewarded) s.rewarded = host.make<NetworkARewardedVideo>();
    return s.rewarded;
}

// ----- interstitial ------------------------------------------------------------------------------

NetworkAInterstitial::NetworkAInterstitial(AdNetworkHost& host, std::string unitId)
    : AdUnit(host, "NetworkA", "interstitial", std::move(unitId)) {}

void NetworkAInterstitial::loadAd(const AdRequest& request) {
    request_ = request;
    if (AdNetworkHost* h = host()) beginLoad(h->networkAFillRate, refusalFor(*h, unitId()));
}

void NetworkAInterstitial::show() {
    AdNetworkHost* h = host();
    if (!h || !isLoaded()) {
        log::warn("{}: show asked while not loaded", label());
        return;
    }
    // Marked as used only if the host took it. When another ad is up, this one stays loaded and
    // can be shown later.
    if (h->showFullScreen("NetworkA interstitial", nullptr)) markShown();
}

// ----- banner view -------------------------------------------------------------------------------

NetworkABannerView::NetworkABannerView(AdNetworkHost& host, std::string unitId, AdSize size, AdPosition position)
    : AdUnit(host, "NetworkA", size == AdSize::Banner ? "banner" : "big banner", std::move(unitId)), size_(size), position_(position) {}

NetworkABannerView::~NetworkABannerView() {
    // A dropped view takes its strip with it; nothing is left on screen that no one can hide.
    if (Object* s = strip_.get()) s->world().destroy(s);
}

void NetworkABannerView::loadAd(const AdRequest& request) {
    request_ = request;
    if (AdNetworkHost* h = host()) beginLoad(h->networkAFillRate, refusalFor(*h, unitId()));
}

// May be called before the load ends: the wish is remembered, and a later tick() brings the strip
// up once the ad is loaded.
void NetworkABannerView::show() {
    visible_ = true;
    tick();
}

void NetworkABannerView::hide() {
    visible_ = false;
    tick();
}

// Ticks first so the answer reflects the current load and visibility, not those of the last frame.
bool NetworkABannerView::onScreen() {
    tick();
    Object* s = strip_.get();
    return s && s->activeSelf();
}

// Brings the strip in line with what is wanted: active only while the view is visible and its ad
// loaded. A reload therefore hides the strip until the new ad arrives.
void NetworkABannerView::tick() {
    const bool up = visible_ && isLoaded();
    Object* s = strip_.get();
    // The strip is made when first needed. If the UI types are missing it stays null and the view
    // carries on without one.
    if (up && !s) {
        if (AdNetworkHost* h = host()) strip_ = s = h->makeStrip("NetworkA " + kind(), size_, position_);
    }
    if (s && s->activeSelf() != up) s->setActive(up);
}

// ----- rewarded video ----------------------------------------------------------------------------

NetworkARewardedVideo::NetworkARewardedVideo(AdNetworkHost& host) : AdUnit(host, "NetworkA", "rewarded video", {}) {}

// Calls each live owner's handler on a copy of the list, since a subscribe() from inside a handler
// would invalidate a loop over subs_ itself. Anyone who subscribes during the call hears the next
// event, not this one.
template <class F>
void NetworkARewardedVideo::emit(F&& call) {
    // Handlers may subscribe or load again; run the subscriptions present now, of live owners only.
    auto subs = subs_;
    for (auto& s : subs)
        if (HandleTable::instance().get(s.owner)) call(s.events);
}

// Each owner has one subscription: subscribing again replaces its handlers, so nobody is called
// twice. Entries of destroyed owners are removed in the same pass.
void NetworkARewardedVideo::subscribe(const Component& owner, NetworkARewardedEvents events) {
    const Handle h = owner.handle();
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(),
                               [&](const Subscription& s) { return s.owner == h || !HandleTable::instance().get(s.owner); }),
                subs_.end());
    subs_.push_back({h, std::move(events)});
}

// Destroyed owners may still be in the list until the next subscribe(), so they are left out of
// the count.
size_t NetworkARewardedVideo::subscriptionCount() const {
    return static_cast<size_t>(std::count_if(subs_.begin(), subs_.end(),
                                             [](const Subscription& s) { return HandleTable::instance().get(s.owner) != nullptr; }));
}

// The shared video takes its unit id with each load, so the id is kept here and the base class's
// own stays empty. On a refusal, subscribers hear failedToLoad before this returns.
void NetworkARewardedVideo::loadAd(const AdRequest&, const std::string& unitId) {
    loadUnitId_ = unitId;
    AdNetworkHost* h = host();
    if (!h) return;
    std::string refusal = refusalFor(*h, unitId);
    beginLoad(h->networkAFillRate, refusal);
}

void NetworkARewardedVideo::loaded() {
    emit([](NetworkARewardedEvents& e) { if (e.loaded) e.loaded(); });
}

void NetworkARewardedVideo::failedToLoad(const std::string& message) {
    emit([&](NetworkARewardedEvents& e) { if (e.failedToLoad) e.failedToLoad(message); });
}

void NetworkARewardedVideo::show() {
    AdNetworkHost* h = host();
    if (!h || !isLoaded()) {
        log::warn("NetworkA rewarded video: show asked while not loaded");
        return;
    }
    // The callback waits in the host until the ad closes; a weak pointer lets it do nothing if the
    // unit is gone by then.
    std::weak_ptr<AdUnit> weak = weak_from_this();
    const bool up = h->showFullScreen("NetworkA rewarded video", [weak](bool completed) {
        auto unit = std::static_pointer_cast<NetworkARewardedVideo>(weak.lock());
        if (!unit) return;
        // Only an ad that ran its full time pays the reward, and it does so before `closed`.
        // Closing early sends `closed` alone.
        if (completed) {
            const NetworkAReward reward{NetworkA::kRewardType, NetworkA::kRewardAmount};
            unit->emit([&](NetworkARewardedEvents& e) { if (e.rewarded) e.rewarded(reward); });
        }
        unit->emit([](NetworkARewardedEvents& e) { if (e.closed) e.closed(); });
    });
    if (!up) return;
    // Marked before the events go out, so a handler that checks isLoaded() already sees the ad as
    // used.
    markShown();
    emit([](NetworkARewardedEvents& e) { if (e.opening) e.opening(); });
    // A separate emit() copies the list again, so an owner that subscribed during `opening` still
    // gets `started`.
    emit([](NetworkARewardedEvents& e) { if (e.started) e.started(); });
}

}  // namespace engine
