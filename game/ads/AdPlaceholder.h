#pragma once
// The ad placement table: one row per placement number, in AdScene order, edited by the designer.
#include "engine/core/Reflection.h"

#include <vector>

namespace game {

// Placement numbers: a row's index in the table is its placement.
IRONYARD_ENUM(AdScene, Mainmenu, Loading1, Loading2, Pause, Complete, Fail, Rewarded, AppExit, SelectionScene)

// The interstitial and rewarded enums number the networks differently; the table stores these values.
IRONYARD_ENUM(InterstitialAdNetwork, None = 0, NetworkA = 1, NetworkB = 2, NetworkC = 3, NetworkD = 4)
IRONYARD_ENUM(RewardedAdNetwork, None = 0, NetworkA = 1, NetworkC = 2, NetworkB = 3, NetworkD = 4)
IRONYARD_ENUM(BannerAdNetwork, None = 0, NetworkA = 1)
IRONYARD_ENUM(BigBannerAdNetwork, None = 0, NetworkA = 1)

struct AdPlaceholder {
    AdScene adScene = AdScene::Mainmenu;  // the designer's label; never consulted
    std::vector<InterstitialAdNetwork> interstitialAds;
    InterstitialAdNetwork interstitialFailAd = InterstitialAdNetwork::None;
    int interstitialAdCallIndex = 0;
    std::vector<RewardedAdNetwork> rewardedAds;
    RewardedAdNetwork rewardedFailAd = RewardedAdNetwork::None;
    int rewardedAdCallIndex = 0;
    BannerAdNetwork bannerAd = BannerAdNetwork::None;
    BigBannerAdNetwork bigBannerAd = BigBannerAdNetwork::None;

    static void describe(engine::Describe<AdPlaceholder>& d);
};

}  // namespace game
