// Reads the pictures render_features captured (its run is this test's fixture) and checks the
// lighting features where they must show: sun shadows that touch their casters without acne, lamps
// that light the dark around them and no further, the dithered fade, UI over world text, the sky
// gradient and the fog.
#include "CaptureTools.h"
#include "FeatureScenes.h"
#include "engine/render/Projection.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using engine::Vec2;
using engine::Vec3;

using capture::Image;

const Image& shot(const std::string& name) {
    static std::map<std::string, Image> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    return cache[name] = capture::load("RENDER_FEATURE_DIR", name);
}

// The pixel where a world point is drawn, y from the top.
Vec2 pixelOf(Vec3 world) {
    Vec3 s = engine::worldToScreenPoint(demo::demoCamera(), world,
                                        {static_cast<float>(features::kWidth), static_cast<float>(features::kHeight)});
    return {s.x, s.y};
}

// Mean luminance of a small square round the pixel of a world point.
float lumAt(const Image& img, Vec3 world, int half = 2) {
    Vec2 p = pixelOf(world);
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(p.y) - half; y <= static_cast<int>(p.y) + half; ++y)
        for (int x = static_cast<int>(p.x) - half; x <= static_cast<int>(p.x) + half; ++x)
            if (x >= 0 && y >= 0 && x < img.w && y < img.h) sum += img.luminance(x, y), ++n;
    return n ? static_cast<float>(sum / n) : -1;
}

class Features : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("RENDER_FEATURE_DIR")) << "RENDER_FEATURE_DIR is not set";
        for (const auto& s : features::shots()) {
            const Image& img = shot(s.file);
            ASSERT_TRUE(img.px) << s.file << " missing or unreadable";
            ASSERT_EQ(img.w, features::kWidth);
            ASSERT_EQ(img.h, features::kHeight);
        }
    }
};

// Each check runs on the primitive and on the same box drawn skinned, as the figures are.
TEST_F(Features, TheSunsShadowFallsAwayFromItAndTouchesItsCaster) {
    for (const char* picture : {"shadow.png", "skinned-shadow.png"}) {
        SCOPED_TRACE(picture);
        const Image& on = shot(picture);
        const Image& off = shot("noshadow.png");
        const Vec3 base = features::kPillarCentre - Vec3(0, 1, 0);
        // Floor points on the sunny side, in the shadow 1 m out, and 4 cm from the pillar's foot.
        const Vec3 sunny = base + Vec3(-2.0f, 0, 0), shaded = base + Vec3(1.3f, 0, 0), foot = base + Vec3(0.54f, 0, 0);
        const float lit = lumAt(on, sunny);
        EXPECT_GT(lit, 80);
        EXPECT_LT(lumAt(on, shaded), lit * 0.55f);
        EXPECT_LT(lumAt(on, foot, 1), lit * 0.6f) << "the shadow leaves a gap at the caster's foot";
        // Past the end of the shadow (the pillar is 2 high, the sun at 45 degrees) the floor is lit again.
        EXPECT_NEAR(lumAt(on, base + Vec3(3.2f, 0, 0)), lit, 8);
        // Without shadows the same floor is as bright as the sunny side.
        EXPECT_NEAR(lumAt(off, shaded), lumAt(off, sunny), 8);
    }
}

TEST_F(Features, SunlitSurfacesHaveNoShadowAcne) {
    const Image& on = shot("shadow.png");
    const Image& off = shot("noshadow.png");
    // Patches of open floor and the pillar's top: every pixel as in the shadowless picture.
    struct Patch {
        const char* what;
        Vec3 centre;
    };
    for (const Patch& p : {Patch{"floor", {-3.5f, 0, 3}}, Patch{"floor near", {0.5f, 0, -2}},
                           Patch{"pillar top", features::kPillarCentre + Vec3(0, 1, 0)}}) {
        Vec2 c = pixelOf(p.centre);
        float worst = 0;
        for (int y = static_cast<int>(c.y) - 4; y <= static_cast<int>(c.y) + 4; ++y)
            for (int x = static_cast<int>(c.x) - 4; x <= static_cast<int>(c.x) + 4; ++x)
                worst = std::max(worst, std::abs(on.luminance(x, y) - off.luminance(x, y)));
        EXPECT_LT(worst, 6) << p.what;
    }
}

TEST_F(Features, LampsLightTheDarkAroundThemAndNoFurther) {
    const Image& img = shot("lamps.png");
    const Vec3 underPoint = features::kPointLamp * Vec3(1, 0, 1), underSpot = features::kSpotLamp * Vec3(1, 0, 1);
    EXPECT_GT(lumAt(img, underPoint), 60);
    EXPECT_GT(lumAt(img, underSpot), 60);
    // Beyond the point lamp's range, outside the spot's cone, and under the lamp that is off: dark.
    EXPECT_LT(lumAt(img, underPoint + Vec3(-3.5f, 0, 0)), 3);
    EXPECT_LT(lumAt(img, underSpot + Vec3(2.0f, 0, 0)), 3);
    EXPECT_LT(lumAt(img, {0, 0, 6}), 3);
    // Light fades with distance: halfway to the range is dimmer than right under the lamp.
    EXPECT_LT(lumAt(img, underPoint + Vec3(0, 0, 1.5f)), lumAt(img, underPoint) * 0.8f);
}

TEST_F(Features, AFadedThingDrawsADitheredShareOfItsPixels) {
    for (const char* picture : {"fade.png", "skinned-fade.png"}) {
        SCOPED_TRACE(picture);
        const Image& img = shot(picture);
        Vec2 c = pixelOf(features::kFadedBox);
        int white = 0, black = 0, between = 0;
        for (int y = static_cast<int>(c.y) - 20; y < static_cast<int>(c.y) + 20; ++y) {
            for (int x = static_cast<int>(c.x) - 20; x < static_cast<int>(c.x) + 20; ++x) {
                const float l = img.luminance(x, y);
                (l > 250 ? white : l < 5 ? black : between)++;
            }
        }
        // Whole pixels kept or dropped (no blending, so no sorting trouble), in the given share.
        EXPECT_EQ(between, 0);
        EXPECT_NEAR(white / 1600.0, features::kFadedCoverage, 0.05);
    }
}

TEST_F(Features, LampsLightSkinnedMeshesAsTheyLightTheFloor) {
    const Image& img = shot("skinned-lamps.png");
    const Vec3 top = features::kLampLitBox + Vec3(0, 0.25f, 0);
    EXPECT_GT(lumAt(img, top), 60) << "the lamp above lights the skinned box's top";
    EXPECT_GT(lumAt(img, top), lumAt(shot("lamps.png"), features::kLampLitBox * Vec3(1, 0, 1)) * 0.5f);
}

TEST_F(Features, UiDrawsOverWorldText) {
    const Image& img = shot("label.png");
    const auto r = features::kPanelRect;
    int notRed = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
            const unsigned char* p = img.at(x, y);
            if (!(p[0] > 250 && p[1] < 5 && p[2] < 5)) ++notRed;
        }
    EXPECT_EQ(notRed, 0) << "world text shows through the panel";
    // The label is there: its green shows right of the panel.
    int green = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = static_cast<int>(r.x + r.z); x < img.w; ++x)
            if (img.at(x, y)[1] > 200 && img.at(x, y)[0] < 60) ++green;
    EXPECT_GT(green, 200);
}

TEST_F(Features, TheSkyRunsFromTheHorizonUpToTheZenith) {
    const Image& img = shot("sky.png");
    const int horizon = static_cast<int>(pixelOf({0, 3, 5000}).y);
    ASSERT_GT(horizon, 20);
    const unsigned char* top = img.at(img.w / 2, 1);
    const unsigned char* low = img.at(img.w / 2, horizon - 3);
    // Deep blue overhead, pale near the horizon; nothing of the black clear colour.
    EXPECT_GT(top[2], top[0] + 60);
    EXPECT_GT(img.luminance(img.w / 2, horizon - 3), img.luminance(img.w / 2, 1) + 40);
    EXPECT_GT(low[0], 150);
}

TEST_F(Features, FogThickensWithDistance) {
    const Image& clear = shot("sky.png");
    const Image& fog = shot("fog.png");
    auto blueness = [](const Image& img, Vec3 at) {
        Vec2 p = pixelOf(at);
        const unsigned char* c = img.at(static_cast<int>(p.x), static_cast<int>(p.y));
        return static_cast<int>(c[2]) - static_cast<int>(c[0]);
    };
    const Vec3 nearFace = features::kNearBox - Vec3(0, 0, 0.5f), farFace = features::kFarBox - Vec3(0, 0, 2);
    EXPECT_LT(std::abs(blueness(clear, farFace)), 30);
    EXPECT_GT(blueness(fog, farFace), 180) << "far things melt into the fog";
    EXPECT_LT(blueness(fog, nearFace), blueness(clear, nearFace) + 40) << "near things stay clear";
}

TEST_F(Features, SpotLampsCastShadowsOfWhatStandsInTheirCone) {
    const Image& lit = shot("spot-noshadow.png");
    const Image& shaded = shot("spot-shadow.png");
    const Vec3 behind = features::kSpotTarget;  // the floor behind the caster, seen from the lamp
    ASSERT_GT(lumAt(lit, behind), 40) << "without shadows the lamp lights the floor there";
    EXPECT_LT(lumAt(shaded, behind), lumAt(lit, behind) * 0.35f) << "the caster's shadow";
    // Beside the shadow, still in the cone, the floor is lit as without shadows: no acne, no
    // shadow drawn where nothing stands in the way.
    for (Vec3 side : {Vec3(0, 0, 1.3f), Vec3(0, 0, -1.3f), Vec3(-1.2f, 0, 0)}) {
        SCOPED_TRACE(side.z);
        ASSERT_GT(lumAt(lit, behind + side), 20);
        EXPECT_GT(lumAt(shaded, behind + side), lumAt(lit, behind + side) * 0.85f);
    }
    // The caster's own face towards the lamp is lit, not shaded by itself.
    const Vec3 litFace = features::kSpotCaster + Vec3(-0.2f, 0.25f, 0);
    EXPECT_GT(lumAt(shaded, litFace, 1), lumAt(lit, litFace, 1) * 0.85f);
}

TEST_F(Features, SpotLampsBeyondTheShadowBudgetStillLight) {
    // Three shadow-casting spots in one place share the intensity of one: the two that get shadow
    // maps shade the floor behind the box, the third lights it, so it is neither black nor as
    // bright as with no shadows.
    const Image& three = shot("spot-shadow-three.png");
    const Image& lit = shot("spot-noshadow.png");
    const float behind = lumAt(three, features::kSpotTarget), open = lumAt(lit, features::kSpotTarget);
    EXPECT_GT(behind, open * 0.15f);
    EXPECT_LT(behind, open * 0.6f);
    const Vec3 side = features::kSpotTarget + Vec3(0, 0, 1.3f);
    EXPECT_GT(lumAt(three, side), lumAt(lit, side) * 0.85f);
}

TEST_F(Features, WorldLaidTexturesRunOnFromOneBoxToTheNext) {
    const Image& img = shot("world-laid.png");
    const Vec3 front(0, 0, -0.11f);
    for (float dx : {-0.5f, 0.5f}) {
        SCOPED_TRACE(dx);
        EXPECT_GT(lumAt(img, features::kLaidLeft + front + Vec3(dx, 0, 0)), 200) << "x -2..0 is the white half";
        EXPECT_LT(lumAt(img, features::kLaidRight + front + Vec3(dx, 0, 0)), 50) << "x 0..2 is the black half";
    }
}

}  // namespace
