// The ad manager's turns, fail guard and fail-over, banners, requests and repeated initialisation,
// against the stand-in networks.
#include "AdsWorld.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/packages/adnetworks/NetworkC.h"
#include "engine/packages/adnetworks/NetworkD.h"
#include "engine/ui/Text.h"
#include "game/frontend/ButtonControls.h"

namespace adstest {
namespace {

using Extras = std::map<std::string, std::string>;

// Covers how a request picks its network. A row has a list, an index to the next turn and a
// fail-over network. A network with no ad ready takes its miss path, which sets a short guard and
// lets the fail-over try; a successful show clears the guard.
class AdTurns : public AdsWorld {};

TEST_F(AdTurns, InterstitialsGoRoundTheListWhateverEachTurnShows) {
    AdsManager* m = makeManager({interstitialRow({IA::NetworkA, IA::NetworkC, IA::NetworkA}, IA::None)});
    m->Initialize(false);
    settle();
    const size_t before = shownCount();
    for (int turn = 0; turn < 6; ++turn) {
        m->ShowInterstitial(0);
        host().CloseAd();
        // Keep an interstitial ready for every NetworkA turn, so each turn shows its own network.
        m->RequestInterstitial();
        seconds(0.6f);
    }
    // Six turns over a list of three make two full rounds, ACA and ACA. The index runs 1, 2, 0, 1,
    // 2, 0 and so ends where it began.
    EXPECT_EQ(shownSince(before), "ACAACA");
    EXPECT_EQ(m->adPlaceholdersList[0].interstitialAdCallIndex, 0);
}

TEST_F(AdTurns, AShownInterstitialIsNotReplacedSoTheNextTurnFallsOver) {
    AdsManager* m = makeManager({interstitialRow({IA::NetworkA}, IA::NetworkC)});
    m->Initialize(true);
    settle();
    m->ShowInterstitial(0);
    EXPECT_EQ(lastShown(), "NetworkA interstitial");
    host().CloseAd();
    // Kept to compare identity later: the manager holds on to the used interstitial until a miss
    // requests another.
    auto used = AdsManager::interstitial;
    seconds(0.6f);
    // The list has one entry, so this turn is NetworkA again. Its interstitial is spent, and the
    // row's fail-over shows in its place.
    m->ShowInterstitial(0);
    EXPECT_EQ(lastShown(), "NetworkC video");
    EXPECT_NE(AdsManager::interstitial, used) << "the miss path requests a new interstitial";
    // No time has passed since the miss requested it, so it cannot have loaded yet.
    EXPECT_EQ(AdsManager::interstitial->state(), engine::AdState::Loading);
}

TEST_F(AdTurns, GuardBlocksASecondMissWithinHalfASecondOfScaledTime) {
    // The first zero leaves NetworkA without an ad and the second does the same to NetworkC, so
    // neither the turn nor the fail-over can show something and clear the guard.
    fill(0, 0, 1);
    AdsManager* m = makeManager({interstitialRow({IA::NetworkA}, IA::NetworkC)});
    m->Initialize(false);
    settle();
    // Each miss that gets past the guard asks NetworkA for a new interstitial; a blocked one does not.
    auto requested = AdsManager::interstitial;
    // Reports whether a miss ran since the previous call, and then remembers the current
    // interstitial. It must therefore be called once after every show, or a later check would
    // report an older miss.
    auto missRan = [&] {
        const bool ran = AdsManager::interstitial != requested;
        requested = AdsManager::interstitial;
        return ran;
    };
    m->ShowInterstitial(0);
    EXPECT_TRUE(missRan());
    EXPECT_TRUE(m->failGuardSet());
    seconds(0.25f);
    m->ShowInterstitial(0);
    EXPECT_FALSE(missRan()) << "a second miss inside half a second does nothing";

    // Frozen time holds the guard however long the player waits.
    world().time().setTimeScale(0);
    // Two seconds pass for the player but none on the scaled clock, so the guard still has the
    // 0.25 s it had before.
    seconds(2);
    EXPECT_TRUE(m->failGuardSet());
    m->ShowInterstitial(0);
    EXPECT_FALSE(missRan());

    world().time().setTimeScale(1);
    // 0.25 s before the freeze and 0.3 s after it make 0.55 s of scaled time, just over the half
    // second.
    seconds(0.3f);
    EXPECT_FALSE(m->failGuardSet());
    m->ShowInterstitial(0);
    EXPECT_TRUE(missRan());
}

TEST_F(AdTurns, AMissFailsOverToTheRowsFailOverNetwork) {
    // NetworkA has nothing to show while NetworkC does, so the request misses once and then
    // succeeds.
    fill(0, 1, 1);
    AdsManager* m = makeManager({interstitialRow({IA::NetworkA}, IA::NetworkC)});
    m->Initialize(false);
    settle();
    const size_t before = shownCount();
    m->ShowInterstitial(0);
    EXPECT_EQ(shownSince(before), "C");
    EXPECT_FALSE(m->failGuardSet()) << "the fail-over's show clears the guard";
}

TEST_F(AdTurns, AReadyNetworkShowsWhileTheGuardIsSet) {
    fill(1, 0, 1);
    AdsManager* m = makeManager({interstitialRow({IA::NetworkC, IA::NetworkA}, IA::None)});
    m->Initialize(false);
    settle();
    m->ShowInterstitial(0);  // NetworkC has nothing: guard set, no fail-over
    ASSERT_TRUE(m->failGuardSet());
    // The guard only holds back the miss path. NetworkA is ready and needs no miss path, so it
    // shows although no time has passed since the miss.
    m->ShowInterstitial(0);
    EXPECT_EQ(lastShown(), "NetworkA interstitial");
    EXPECT_FALSE(m->failGuardSet()) << "a show clears the guard";
}

TEST_F(AdTurns, FailOverDoesNotChain) {
    fill(0, 0, 1);
    AdsManager* m = makeManager({interstitialRow({IA::NetworkC}, IA::NetworkA)});
    m->Initialize(false);
    settle();
    auto before = AdsManager::interstitial;
    const size_t shown = shownCount();
    // An unchanged interstitial is the proof here: had NetworkA's own miss path run, it would have
    // requested a new one.
    m->ShowInterstitial(0);  // C misses, fails over to A, which misses too
    EXPECT_EQ(shownCount(), shown);
    EXPECT_EQ(AdsManager::interstitial, before) << "the fail-over's own miss path must not run";

    // A network failing over to itself ends after one look.
    seconds(0.6f);
    AdsManager* self = m;
    // Replacing the whole row also starts its turn index afresh.
    self->adPlaceholdersList[0] = interstitialRow({IA::NetworkA}, IA::NetworkA);
    auto prior = AdsManager::interstitial;
    self->ShowInterstitial(0);
    EXPECT_NE(AdsManager::interstitial, prior) << "its one miss path asked for a new interstitial";
    EXPECT_TRUE(self->failGuardSet());
}

TEST_F(AdTurns, NetworkBConsumesATurnAndShowsNothing) {
    AdsManager* m = makeManager({interstitialRow({IA::NetworkB, IA::NetworkA}, IA::NetworkC)});
    m->Initialize(false);
    settle();
    const size_t before = shownCount();
    // The row names NetworkC as fail-over, but a NetworkB turn does not use it. The index still
    // moves on, so the next request goes to NetworkA.
    m->ShowInterstitial(0);
    EXPECT_EQ(shownCount(), before);
    EXPECT_FALSE(m->failGuardSet()) << "NetworkB has no miss path";
    m->ShowInterstitial(0);
    EXPECT_EQ(shownSince(before), "A");
}

TEST_F(AdTurns, RewardedRequestsWithNothingToOfferReturnFalse) {
    // Both rows name NetworkA as fail-over. The false results below show that neither an empty
    // list nor these two networks make use of it.
    AdsManager* m = makeManager({rewardedRow({}, RA::NetworkA), rewardedRow({RA::NetworkB, RA::NetworkD}, RA::NetworkA)});
    m->Initialize(false);
    settle();
    const size_t before = shownCount();
    EXPECT_FALSE(m->ShowRewardedVideo(0));  // empty list
    EXPECT_FALSE(m->ShowRewardedVideo(1));  // NetworkB
    EXPECT_FALSE(m->ShowRewardedVideo(1));  // NetworkD has no rewarded videos
    // An index past the two rows is refused without touching either of them; the interstitial call
    // below is held to the same rule.
    EXPECT_FALSE(m->ShowRewardedVideo(7));  // no such row
    m->ShowInterstitial(7);
    EXPECT_EQ(shownCount(), before);
    // The two requests on this row moved the index from 0 to 1 and back to 0, so turns that show
    // nothing are used up as well.
    EXPECT_EQ(m->adPlaceholdersList[1].rewardedAdCallIndex, 0);
}

TEST_F(AdTurns, RewardedVideoRewardsWhenWatchedAndNotWhenClosedEarly) {
    engine::Object* debug = world().createObject("DebugText");
    auto* text = debug->addComponent<engine::Text>();
    AdsManager* m = makeManager({rewardedRow({RA::NetworkA, RA::NetworkC, RA::NetworkC}, RA::None)});
    m->Initialize(true);
    settle();
    // Drops the lines written during initialisation, so that what is found below comes from the
    // video.
    engine::log::clearTail();
    EXPECT_TRUE(m->ShowRewardedVideo(0));
    seconds(1.2f);  // watched to the end
    EXPECT_TRUE(engine::log::tailContains("Reward Given"));
    EXPECT_EQ(text->text, "Reward Given");

    // Log and text both still hold the first reward. Without clearing them, the check that an
    // early close gives nothing would fail, and the last check on the text would prove nothing.
    engine::log::clearTail();
    text->text.clear();
    EXPECT_TRUE(m->ShowRewardedVideo(0));  // NetworkC, closed by the player
    // Closing before any time has passed counts as skipping, whereas the 1.2 s elsewhere in this
    // test lets the video run to its end.
    host().CloseAd();
    EXPECT_TRUE(engine::log::tailContains("Ad Skipped"));
    EXPECT_FALSE(engine::log::tailContains("Reward Given"));
    settle();
    EXPECT_TRUE(m->ShowRewardedVideo(0));  // NetworkC again, watched
    seconds(1.2f);
    EXPECT_TRUE(engine::log::tailContains("Ad Finished. Rewarding player..."));
    EXPECT_EQ(text->text, "Reward Given");
}

TEST_F(AdTurns, RequestsBeforeInitializeShowNothingAndStartNoNetwork) {
    AdsManager* m = makeManager({interstitialRow({IA::NetworkC}, IA::NetworkA), rewardedRow({RA::NetworkC}, RA::NetworkA)});
    m->ShowInterstitial(0);
    EXPECT_FALSE(m->ShowRewardedVideo(1));
    // Asking for an ad must not start a network as a side effect; that is left to Initialize.
    EXPECT_FALSE(engine::NetworkC::isInitialized(world()));
    EXPECT_EQ(m->adPlaceholdersList[0].interstitialAdCallIndex, 0);
}

// ----- requests, banners and initialisation ------------------------------------------------------

class AdRequests : public AdsWorld {};

TEST_F(AdRequests, StandardRequestCarriesTheConsentFlag) {
    struct Case {
        bool consent;
        Extras extras;
    };
    // Whole maps are compared, so each case also proves that the other case's extra is absent: no
    // consent gives npa alone, consent gives the colour alone.
    for (const Case& c : {Case{false, {{"npa", "1"}}}, Case{true, {{"color_bg", "9B30FF"}}}}) {
        start();
        AdPlaceholder row;
        row.bannerAd = game::BannerAdNetwork::NetworkA;
        row.bigBannerAd = game::BigBannerAdNetwork::NetworkA;
        AdsManager* m = makeManager({row});
        m->Initialize(c.consent);
        // Banners are shown before the checks so that their views have made a request to read
        // back. The interstitial needs no such call, since Initialize already requests it.
        m->ShowBanner(0);
        m->ShowBigBanner(0);
        SCOPED_TRACE(c.consent ? "consent" : "no consent");
        EXPECT_EQ(m->createAdRequest().extras, c.extras);
        EXPECT_EQ(AdsManager::interstitial->lastRequest().extras, c.extras);
        EXPECT_EQ(AdsManager::networkABanner->lastRequest().extras, c.extras);
        EXPECT_EQ(AdsManager::networkABigBanner->lastRequest().extras, c.extras);
        // NetworkD receives the flag as text with a capital letter, not as a boolean.
        EXPECT_EQ(engine::NetworkD::userConsent(world()), c.consent ? "True" : "False");
    }
}

TEST_F(AdRequests, BannersShowOnlyWhereTheTableSaysAndHide) {
    AdPlaceholder none, top;
    top.bannerAd = game::BannerAdNetwork::NetworkA;
    top.bigBannerAd = game::BigBannerAdNetwork::NetworkA;
    AdsManager* m = makeManager({none, top});
    m->ShowBanner(1);  // before Initialize: no view yet
    EXPECT_FALSE(AdsManager::networkABanner);
    m->Initialize(false);
    // Row 0 asks for no banner. The views exist all the same, as the checks below read them, but
    // they must stay off screen.
    m->ShowBanner(0);
    m->ShowBigBanner(0);
    settle();
    EXPECT_FALSE(AdsManager::networkABanner->onScreen());
    EXPECT_FALSE(AdsManager::networkABigBanner->onScreen());
    m->ShowBanner(1);
    m->ShowBigBanner(1);
    settle();
    EXPECT_TRUE(AdsManager::networkABanner->onScreen());
    EXPECT_TRUE(AdsManager::networkABigBanner->onScreen());
    EXPECT_EQ(AdsManager::networkABanner->position(), engine::AdPosition::Top);
    EXPECT_EQ(AdsManager::networkABigBanner->size(), engine::AdSize::MediumRectangle);
    // Hides the small banner only; the big one has to be hidden separately.
    m->HideBanner();
    EXPECT_FALSE(AdsManager::networkABanner->onScreen());
    EXPECT_TRUE(AdsManager::networkABigBanner->onScreen());
}

TEST_F(AdRequests, RepeatedInitializeStartsNetworkCOnceAndRenewsTheRest) {
    AdPlaceholder top;
    top.bannerAd = game::BannerAdNetwork::NetworkA;
    AdsManager* m = makeManager({top});
    m->Initialize(true);
    m->ShowBanner(0);
    settle();
    auto firstInterstitial = AdsManager::interstitial;
    // Consent changes from true to false, so the later check on userConsent shows that the second
    // call took effect and was not ignored as a repeat.
    m->Initialize(false);
    m->ShowBanner(0);
    settle();
    // NetworkC keeps its first start, while NetworkA is started again and gets a new interstitial.
    EXPECT_EQ(engine::NetworkC::initializeCount(world()), 1);
    EXPECT_EQ(engine::NetworkA::initializeCount(world()), 2);
    EXPECT_NE(AdsManager::interstitial, firstInterstitial);
    EXPECT_FALSE(AdsManager::userConsent);
    // The replaced banner view took its strip with it, and the events are heard once.
    frames(1);
    EXPECT_EQ(host().object().findChild("AdBanners")->childCount(), 1u);
    // A second subscription would let one watched video be rewarded twice.
    EXPECT_EQ(m->rewardBasedVideo->subscriptionCount(), 1u);
}

TEST_F(AdRequests, IdsComeFromTheSettingsAndNeverReachTheLogInFull) {
    // Cleared before the manager exists, so the lines from its set-up and from both shows are all
    // searched.
    engine::log::clearTail();
    AdsManager* m = makeManager({interstitialRow({IA::NetworkA}, IA::NetworkC)});
    m->Initialize(true);
    m->ShowBanner(0);
    settle();
    m->ShowInterstitial(0);
    const engine::Settings& s = engine::platform(world()).settings();
    for (const char* key : {"ads.networkA.appId", "ads.networkA.interstitialId", "ads.networkA.bannerId", "ads.networkA.bigBannerId",
                            "ads.networkA.rewardedVideoId", "ads.networkC.gameId", "ads.networkD.sdkKey"}) {
        const std::string id = s.getString(key, "");
        SCOPED_TRACE(key);
        // The last four characters of an id may appear in the log, so the search for the full id
        // means something only if the id is clearly longer than that.
        ASSERT_GT(id.size(), 8u);
        EXPECT_FALSE(engine::log::tailContains(id));
    }
    EXPECT_EQ(m->NetworkAAppId, s.getString("ads.networkA.appId", ""));
    EXPECT_EQ(m->NetworkDSdkKey, s.getString("ads.networkD.sdkKey", ""));
    const std::string app = m->NetworkAAppId;
    // The log holds four stars and the last four characters: an id ending in wxyz appears as
    // ****wxyz.
    EXPECT_TRUE(engine::log::tailContains("****" + app.substr(app.size() - 4)));
}

// ----- the kept instance and the pause rule ------------------------------------------------------

class AdsInstance : public AdsWorld {};

// The manager is a single instance that outlives its scene. Whichever comes first stays, and a
// later one destroys itself, so a scene that brings its own manager does not replace the running
// one or its turn indexes.
TEST_F(AdsInstance, TheFirstIsKeptAcrossScenesAndASecondRemovesItself) {
    AdsManager* first = makeManager({});
    EXPECT_EQ(AdsManager::Instance.get(), first);
    ASSERT_TRUE(world().scenes().loadScene("TestCore"));
    frames(2);
    ASSERT_EQ(AdsManager::Instance.get(), first);
    // Held as a reference and not as a raw pointer, because the object removes itself during the
    // next frame and the check has to look at it afterwards.
    engine::Ref<AdsManager> second = makeManager({});
    frames(1);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(AdsManager::Instance.get(), first);
    EXPECT_EQ(world().find("AdsManager")->getComponent<AdsManager>(), first);
}

TEST_F(AdsInstance, ThePrefabHoldsARowForEveryPlacementInOrder) {
    engine::Object* prefab = world().prefab("AdsManager");
    ASSERT_NE(prefab, nullptr);
    auto* m = prefab->getComponent<AdsManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->adPlaceholdersList.size(), 9u);
    // Callers pick a row by its number, so the row at index i must belong to placement i.
    // Reordering the rows in the prefab would send requests to the wrong placement.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<size_t>(m->adPlaceholdersList[i].adScene), i);
    EXPECT_TRUE(m->NetworkAAppId.empty()) << "ids belong in the settings";
}

TEST_F(AdsInstance, PausingAndResumingRequestThePausePlacementTwice) {
    // The pause placement is row 3, so the table needs four rows. The first three stay at their
    // defaults.
    std::vector<AdPlaceholder> table(4);
    table[3] = interstitialRow({IA::NetworkA, IA::NetworkC, IA::NetworkB}, IA::None);
    AdsManager* m = makeManager(table);
    m->Initialize(false);
    settle();
    auto* pause = world().createObject("PauseButton")->addComponent<game::ButtonControls>();
    // One frame lets the new component go through its creation step before it is used.
    frames(1);
    const size_t before = shownCount();
    pause->TogglePauseScreen(true);
    EXPECT_EQ(shownSince(before), "A");
    host().CloseAd();
    // Resuming requests the same placement again, so one pause takes two turns: NetworkA and then
    // NetworkC. The index stands at 2, and the next pause would begin with NetworkB.
    pause->TogglePauseScreen(false);
    EXPECT_EQ(shownSince(before), "AC");
    EXPECT_EQ(m->adPlaceholdersList[3].interstitialAdCallIndex, 2);
}

}  // namespace
}  // namespace adstest
