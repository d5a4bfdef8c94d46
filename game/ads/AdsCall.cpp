#include "game/ads/AdsCall.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/ads/AdsManager.h"

namespace game {

namespace {
// A scene without the kept manager (started on its own, in a test) simply gets no ad.
AdsManager* manager(const char* request, int placement) {
    AdsManager* m = AdsManager::Instance.get();
    if (!m) engine::log::warn("AdsCall: no AdsManager for {} {}; nothing shown", request, placement);
    return m;
}
}  // namespace

// The scene may still be coming up when the object comes on: the kept manager and the consent
// screen that initialises it have had their creation steps by the first frame.
void AdsCall::onEnable() { showPending_ = interstitialOnShow >= 0 || bannerOnShow >= 0; }

void AdsCall::frame() {
    if (!showPending_) return;
    showPending_ = false;
    if (interstitialOnShow >= 0) Addscall(interstitialOnShow);
    if (bannerOnShow >= 0) AddsBanner(bannerOnShow);
}

void AdsCall::Addscall(int placement) {
    if (AdsManager* m = manager("Addscall", placement)) m->ShowInterstitial(placement);
}

void AdsCall::AddsBanner(int placement) {
    if (AdsManager* m = manager("AddsBanner", placement)) m->ShowBanner(placement);
}

void AdsCall::BigBannerCall(int placement) {
    if (AdsManager* m = manager("BigBannerCall", placement)) m->ShowBigBanner(placement);
}

}  // namespace game
