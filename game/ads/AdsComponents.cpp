/*
 * Makes the ad behaviours known to the engine by name and lists the fields of a placement row.
 * AdPlaceholder is not registered as a component, because its rows live inside AdsManager's table.
 */
#include "game/ads/AdsComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/packages/adnetworks/AdNetworksComponents.h"
#include "game/ads/AdsCall.h"
#include "game/ads/AdsManager.h"
#include "game/ads/ConsentScript.h"
#include "game/ads/PolicyBtnScript.h"

namespace game {

// The network package's own components are registered first, then the game's; a new ad behaviour
// needs a line here.
void registerAdsComponents() {
    engine::registerAdNetworkComponents();
    engine::TypeRegistry::add<AdsManager>("AdsManager");
    engine::TypeRegistry::add<AdsCall>("AdsCall");
    engine::TypeRegistry::add<ConsentScript>("ConsentScript");
    engine::TypeRegistry::add<PolicyBtnScript>("PolicyBtnScript");
}

// These strings are separate from the member names, so renaming a member leaves the described name
// unchanged.
void AdPlaceholder::describe(engine::Describe<AdPlaceholder>& d) {
    d.field("adScene", &AdPlaceholder::adScene)
        .field("interstitialAds", &AdPlaceholder::interstitialAds)
        .field("interstitialFailAd", &AdPlaceholder::interstitialFailAd)
        .field("interstitialAdCallIndex", &AdPlaceholder::interstitialAdCallIndex)
        .field("rewardedAds", &AdPlaceholder::rewardedAds)
        .field("rewardedFailAd", &AdPlaceholder::rewardedFailAd)
        .field("rewardedAdCallIndex", &AdPlaceholder::rewardedAdCallIndex)
        .field("bannerAd", &AdPlaceholder::bannerAd)
        .field("bigBannerAd", &AdPlaceholder::bigBannerAd);
}

}  // namespace game
