// Checks the pictures render_demo captured (the demo runs first, as this test's fixture): their
// size, that they show a scene, that nothing is mirrored, that fill and text are drawn, and that
// black ambient with the light off darkens everything but emission.
#include "CaptureTools.h"
#include "DemoScene.h"
#include "engine/render/Projection.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kScale = demo::kSuperSize;
constexpr int kW = demo::kWidth * kScale, kH = demo::kHeight * kScale;

using capture::Image;

Image load(const char* name) { return capture::load("RENDER_CAPTURE_DIR", name); }

class Captures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        lit = load("lit.png");
        dark = load("dark.png");
    }
    void SetUp() override {
        ASSERT_TRUE(std::getenv("RENDER_CAPTURE_DIR")) << "RENDER_CAPTURE_DIR is not set";
        ASSERT_TRUE(lit.px) << "lit.png missing or unreadable";
        ASSERT_TRUE(dark.px) << "dark.png missing or unreadable";
    }
    static Image lit, dark;
};
Image Captures::lit, Captures::dark;

bool isPure(const unsigned char* p, int r, int g, int b) {
    auto near = [](int v, int want) { return want ? v > 200 : v < 60; };
    return near(p[0], r) && near(p[1], g) && near(p[2], b);
}

struct Blob {
    long count = 0;
    double cx = 0;
};

Blob find(const Image& img, int r, int g, int b) {
    Blob blob;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (isPure(img.at(x, y), r, g, b)) {
                ++blob.count;
                blob.cx += x;
            }
        }
    }
    if (blob.count) blob.cx /= static_cast<double>(blob.count);
    return blob;
}

double meanLuminance(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += img.luminance(x, y);
    return sum / (static_cast<double>(x1 - x0) * (y1 - y0));
}

}  // namespace

TEST_F(Captures, AreTheWindowSizeTimesTheSuperSize) {
    EXPECT_EQ(lit.w, kW);
    EXPECT_EQ(lit.h, kH);
    EXPECT_EQ(dark.w, kW);
    EXPECT_EQ(dark.h, kH);
}

TEST_F(Captures, ShowASceneNotABlankScreen) {
    std::set<int> colours;
    for (int y = 0; y < lit.h; y += 2)
        for (int x = 0; x < lit.w; x += 2) {
            const unsigned char* p = lit.at(x, y);
            colours.insert(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
        }
    EXPECT_GT(colours.size(), 100u);
}

// The red marker stands at +x in the world, the blue one at -x; a mirrored projection swaps them.
TEST_F(Captures, WorldPlusXIsOnTheRightOfThePicture) {
    Blob red = find(lit, 1, 0, 0), blue = find(lit, 0, 0, 1);
    ASSERT_GT(red.count, 2000);
    ASSERT_GT(blue.count, 2000);
    EXPECT_GT(red.cx, kW * 0.6);
    EXPECT_LT(blue.cx, kW * 0.4);
    // And where the shared projection says they are.
    const engine::Vec2 screen(kW, kH);
    EXPECT_NEAR(red.cx, engine::worldToScreenPoint(demo::demoCamera(), demo::kRedMarker, screen).x, kW * 0.04);
    EXPECT_NEAR(blue.cx, engine::worldToScreenPoint(demo::demoCamera(), demo::kBlueMarker, screen).x, kW * 0.04);
}

// Only the texture's top-left texel is light: it must land top-left on the world board and on the
// UI image alike.
TEST_F(Captures, TexturesAreNeitherFlippedNorMirrored) {
    struct Quarter {
        float fx, fy;  // -1 left/top .. +1 right/bottom
        bool light;
    };
    const Quarter quarters[] = {{-1, -1, true}, {1, -1, false}, {-1, 1, false}, {1, 1, false}};
    const engine::CameraView cam = demo::demoCamera();
    const engine::Vec2 screen(kW, kH);
    for (const auto& q : quarters) {
        SCOPED_TRACE(testing::Message() << "quarter " << q.fx << "," << q.fy);
        // Board: 1.2 wide, so its quarter centres are 0.3 from its middle.
        engine::Vec3 world = demo::kBoardCentre + engine::Vec3(0.3f * q.fx, -0.3f * q.fy, 0);
        engine::Vec3 p = engine::worldToScreenPoint(cam, world, screen);
        float boardLum = lit.luminance(static_cast<int>(p.x), static_cast<int>(p.y));
        const engine::Vec4 r = demo::kSignRect;
        int sx = static_cast<int>((r.x + r.z * (0.5f + 0.25f * q.fx)) * kScale);
        int sy = static_cast<int>((r.y + r.w * (0.5f + 0.25f * q.fy)) * kScale);
        float signLum = lit.luminance(sx, sy);
        if (q.light) {
            EXPECT_GT(boardLum, 180);
            EXPECT_GT(signLum, 180);
        } else {
            EXPECT_LT(boardLum, 60);
            EXPECT_LT(signLum, 60);
        }
    }
}

TEST_F(Captures, BlackAmbientAndNoLightDarkenTheScene) {
    EXPECT_LT(meanLuminance(dark, 0, 0, kW, kH), 0.8 * meanLuminance(lit, 0, 0, kW, kH));
    // A patch of lit ground at the bottom left, clear of the UI.
    double groundLit = meanLuminance(lit, 20, 600, 200, 700), groundDark = meanLuminance(dark, 20, 600, 200, 700);
    EXPECT_GT(groundLit, 60);
    EXPECT_LT(groundDark, 0.1 * groundLit);
}

TEST_F(Captures, EmissionShowsThroughTheDark) {
    Blob litGlow = find(lit, 0, 1, 0), darkGlow = find(dark, 0, 1, 0);
    EXPECT_GT(darkGlow.count, 1000);
    EXPECT_NEAR(static_cast<double>(darkGlow.count), static_cast<double>(litGlow.count), litGlow.count * 0.1);
}

// The loading bar is 400 px wide from x = 120 (window pixels) and half full from the left.
TEST_F(Captures, FillAmountFillsFromTheLeft) {
    const int row = 330 * kScale;
    for (int x = 125 * kScale; x < 315 * kScale; x += 4) EXPECT_TRUE(isPure(lit.at(x, row), 1, 0, 1)) << "x " << x;
    for (int x = 325 * kScale; x < 515 * kScale; x += 4) EXPECT_FALSE(isPure(lit.at(x, row), 1, 0, 1)) << "x " << x;
}

// The objective text is white on a dark panel: the panel must hold both.
TEST_F(Captures, OverlayTextIsDrawnOnItsPanel) {
    long bright = 0, darkish = 0;
    for (int y = 16 * kScale; y < 76 * kScale; ++y)
        for (int x = 20 * kScale; x < 300 * kScale; ++x) {
            float l = lit.luminance(x, y);
            if (l > 200) ++bright;
            if (l < 80) ++darkish;
        }
    EXPECT_GT(bright, 1500);
    EXPECT_GT(darkish, 10000);
    // Nothing of the text leaks right of the panel's wrap width.
    long outside = 0;
    for (int y = 16 * kScale; y < 76 * kScale; ++y)
        for (int x = 302 * kScale; x < 310 * kScale; ++x)
            if (lit.luminance(x, y) > 230) ++outside;
    EXPECT_EQ(outside, 0);
}
