/*
 * Keeps one interstitial per world for an ad network, along with its key, consent text and plug-in
 * object, all in the state held by AdNetworkHost. The key has to be set before initializeSdk, and
 * that has to succeed before a preload can. Unlike NetworkC, nothing here reloads by itself: after
 * a show or a failed load the caller must preload again.
 */
#include "engine/packages/adnetworks/NetworkD.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkHost.h"
#include "engine/packages/adnetworks/AdNetworkState.h"
#include "engine/packages/adnetworks/AdUnit.h"
#include "engine/packages/adnetworks/MaskedId.h"

namespace engine {

namespace {
class NetworkDInterstitial : public AdUnit {
public:
    explicit NetworkDInterstitial(AdNetworkHost& host) : AdUnit(host, "NetworkD", "interstitial", {}) {}
    void load(bool sdkReady) {
        // The second argument is the reason for failing the load, and is empty when the SDK is
        // ready.
        if (AdNetworkHost* h = host()) beginLoad(h->networkDFillRate, sdkReady ? std::string() : "the SDK is not initialised");
    }
    void used() { markShown(); }
};
}  // namespace

void NetworkD::setSdkKey(World& w, const std::string& key) {
    AdNetworkHost::of(w).networkD().sdkKey = key;
    log::info("NetworkD: SDK key {}", maskedId(key));
}

// Without a key the initialized flag stays as it was, so the caller can set a key and call again.
// Repeated calls with a key just set the flag again.
void NetworkD::initializeSdk(World& w) {
    auto& s = AdNetworkHost::of(w).networkD();
    if (s.sdkKey.empty()) {
        log::error("NetworkD: not initialised: no SDK key (setting \"ads.networkD.sdkKey\")");
        return;
    }
    s.initialized = true;
    log::info("NetworkD: initialised");
}

bool NetworkD::initialized(World& w) { return AdNetworkHost::of(w).networkD().initialized; }

Object* NetworkD::createPluginObject(World& w) {
    auto& s = AdNetworkHost::of(w).networkD();
    // Later calls return the same object while the stored reference still resolves; otherwise a
    // new one is created and stored.
    if (Object* o = s.plugin.get()) return o;
    Object* o = w.createObject("NetworkDPlugin");
    w.keepAlive(o);
    s.plugin = o;
    return o;
}

void NetworkD::setHasUserConsent(World& w, const std::string& consent) {
    AdNetworkHost::of(w).networkD().consent = consent;
    log::info("NetworkD: user consent {}", consent);
}

std::string NetworkD::userConsent(World& w) { return AdNetworkHost::of(w).networkD().consent; }

// Calling this before initializeSdk still creates an ad, but its load is given the failure reason.
// That ad does not block a later preload once it has failed, because only Loading and Loaded are
// kept.
void NetworkD::preloadInterstitial(World& w) {
    AdNetworkHost& host = AdNetworkHost::of(w);
    auto& s = host.networkD();
    // One preloaded ad at a time: a load already on its way, or an ad waiting, is kept.
    if (s.interstitial) {
        const AdState st = s.interstitial->state();
        if (st == AdState::Loading || st == AdState::Loaded) return;
    }
    auto ad = host.make<NetworkDInterstitial>();
    ad->load(s.initialized);
    s.interstitial = ad;
}

bool NetworkD::hasPreloadedInterstitial(World& w) {
    auto& s = AdNetworkHost::of(w).networkD();
    return s.interstitial && s.interstitial->isLoaded();
}

void NetworkD::showInterstitial(World& w) {
    AdNetworkHost& host = AdNetworkHost::of(w);
    auto& s = host.networkD();
    if (!hasPreloadedInterstitial(w)) {
        log::warn("NetworkD: no preloaded interstitial to show");
        return;
    }
    // The ad is used up only if the host accepted the show; otherwise it stays preloaded for
    // another try. No callback is passed, so closing the ad reports nothing here.
    if (host.showFullScreen("NetworkD interstitial", nullptr)) static_cast<NetworkDInterstitial*>(s.interstitial.get())->used();
}

}  // namespace engine
