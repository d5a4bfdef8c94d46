#pragma once
// A headless runtime with the real settings file, an ad manager built in code or from its prefab,
// and the stand-in networks tuned to fill every request (or none) quickly.
#include "app/Runtime.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/packages/adnetworks/AdNetworkHost.h"
#include "engine/platform/Platform.h"
#include "game/ads/AdsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace adstest {

using game::AdPlaceholder;
using game::AdsManager;
using IA = game::InterstitialAdNetwork;
using RA = game::RewardedAdNetwork;

class AdsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefsFile = std::filesystem::temp_directory_path() /
                    (std::string("ironyard_game_ads_") + info->test_suite_name() + "_" + info->name() + ".prefs.json");
        std::filesystem::remove(prefsFile);
        start();
    }
    void TearDown() override {
        rt.reset();
        std::filesystem::remove(prefsFile);
    }
    // A new run on the same stored preferences.
    void start() {
        rt.reset();
        app::Options opts;
        opts.headless = true;
        opts.prefs = prefsFile.string();
        opts.testData = IRONYARD_TEST_DATA_DIR;  // the kept instance is carried into a test scene
        rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        ASSERT_TRUE(rt->init(err)) << err;
        host().loadSeconds = 0.1f;
        host().showSeconds = 1.0f;
        fill(1, 1, 1);
    }

    engine::World& world() { return rt->world(); }
    engine::AdNetworkHost& host() { return engine::AdNetworkHost::of(world()); }
    void fill(float a, float c, float d) {
        host().networkAFillRate = a, host().networkCFillRate = c, host().networkDFillRate = d;
    }

    // The manager after its first frame, or nothing when it removed itself in that frame.
    AdsManager* makeManager(std::vector<AdPlaceholder> table, const char* name = "AdsManager") {
        engine::Object* o = world().createObject(name);
        engine::Ref<AdsManager> m = o->addComponent<AdsManager>();
        m->adPlaceholdersList = std::move(table);
        frames(1);
        return m.get();
    }
    static AdPlaceholder interstitialRow(std::vector<IA> list, IA failOver) {
        AdPlaceholder r;
        r.interstitialAds = std::move(list);
        r.interstitialFailAd = failOver;
        return r;
    }
    static AdPlaceholder rewardedRow(std::vector<RA> list, RA failOver) {
        AdPlaceholder r;
        r.rewardedAds = std::move(list);
        r.rewardedFailAd = failOver;
        return r;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // Lets pending loads finish.
    void settle() { seconds(0.2f); }
    size_t shownCount() { return host().shown.size(); }
    std::string lastShown() { return host().shown.empty() ? std::string() : host().shown.back(); }
    // Shown since `before`, one word per ad ("A", "C", "D").
    std::string shownSince(size_t before) {
        std::string out;
        for (size_t i = before; i < host().shown.size(); ++i) out += host().shown[i].substr(7, 1);
        return out;
    }

    std::filesystem::path prefsFile;
    std::unique_ptr<app::Runtime> rt;
};

}  // namespace adstest
