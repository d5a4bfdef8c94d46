// Anchored layout: rects follow their anchors and scale with the screen as the canvas says.
#include "UiFixture.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

#include <cctype>
#include <ostream>
#include <string>

using namespace engine;
using namespace uitest;

namespace {

// Anchors and pivot are fractions with y running down, while position and size are in reference
// units that get scaled. The size is added to the span between the anchors, so it can be negative:
// stretched over 1920 pixels at scale 1.5, a size of -40 gives 1920 - 60 = 1860.
struct LayoutCase {
    const char* what;
    // match picks the side that sets the scale: 0 the width, 1 the height. A 640 by 720 screen
    // against 1280 by 720 gives 0.5 for the first and 1 for the second.
    float screenW, screenH, match;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    ScreenRect expected;
};

// Shown in test listings instead of the case's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class AnchoredLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AnchoredLayout, ResolvesAgainstTheScaledScreen) {
    const LayoutCase& c = GetParam();
    registerUiComponents();
    World world;
    Object* o = world.createObject("Canvas");
    auto* canvas = o->addComponent<Canvas>();
    canvas->referenceWidth = 1280, canvas->referenceHeight = 720, canvas->match = c.match;
    UiRect r;
    r.anchorMin = c.anchorMin, r.anchorMax = c.anchorMax, r.pivot = c.pivot, r.anchoredPosition = c.position, r.sizeDelta = c.size;
    // Values between 0 and 1 blend the two ratios as powers, not as a plain average: 2560 by 720
    // has ratios 2 and 1, and half-way is the square root of 2, which turns 100 into 141.421
    // rather than 150.
    float scale = canvas->scaleFor(c.screenW, c.screenH);
    // The screen goes in as real pixels, and only position and size are scaled. For the offset
    // case at scale 2, the centre (1280, 720) moves by (20, 40) and then back by half of 400 by
    // 120, giving (1100, 700).
    ScreenRect got = resolveRect(r, {0, 0, c.screenW, c.screenH}, scale);
    EXPECT_NEAR(got.x, c.expected.x, 0.01) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 0.01) << c.what;
    EXPECT_NEAR(got.width, c.expected.width, 0.01) << c.what;
    EXPECT_NEAR(got.height, c.expected.height, 0.01) << c.what;
}

const Vec2 kCentre{0.5f, 0.5f};
INSTANTIATE_TEST_SUITE_P(
    Table, AnchoredLayout,
    ::testing::Values(
        LayoutCase{"centre at the reference size", 1280, 720, 0, kCentre, kCentre, kCentre, {0, 0}, {200, 60}, {540, 330, 200, 60}},
        LayoutCase{"centre at twice the size", 2560, 1440, 0, kCentre, kCentre, kCentre, {0, 0}, {200, 60}, {1080, 660, 400, 120}},
        LayoutCase{"narrow screen, matching width", 640, 720, 0, kCentre, kCentre, kCentre, {0, 0}, {200, 60}, {270, 345, 100, 30}},
        LayoutCase{"narrow screen, matching height", 640, 720, 1, kCentre, kCentre, kCentre, {0, 0}, {200, 60}, {220, 330, 200, 60}},
        LayoutCase{"offset moves down and right in scaled pixels", 2560, 1440, 0, kCentre, kCentre, kCentre, {10, 20}, {200, 60},
                   {1100, 700, 400, 120}},
        LayoutCase{"stretched with a margin", 1920, 1080, 0, {0, 0}, {1, 1}, kCentre, {0, 0}, {-40, -40}, {30, 30, 1860, 1020}},
        LayoutCase{"top-left corner", 1920, 1080, 0, {0, 0}, {0, 0}, {0, 0}, {20, 20}, {300, 30}, {30, 30, 450, 45}},
        LayoutCase{"bottom-right corner", 1280, 720, 0, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660, 100, 50}},
        LayoutCase{"half-way match on a wide screen", 2560, 720, 0.5f, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100},
                   {0, 0, 141.421f, 141.421f}},
        LayoutCase{"full-width strip at the top", 1920, 1080, 0, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 50}, {0, 0, 1920, 75}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // Readable test names: the case's words with anything not a letter or digit made '_'.
        std::string n = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two cases must differ in more than punctuation.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CanvasScale, ConstantPixelSizeAndBadReferenceSizes) {
    Canvas c;
    c.scaleMode = CanvasScaleMode::ConstantPixelSize;
    c.scaleFactor = 2;
    EXPECT_FLOAT_EQ(c.scaleFor(640, 480), 2);
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c.referenceWidth = 0;  // a designer's slip must not collapse every rect
    // A reference width of 0 has no usable ratio, so the scale falls back to 1.
    EXPECT_FLOAT_EQ(c.scaleFor(640, 480), 1);
}

// The same layout through the module, on a scene file, with rects nested in their parents.
TEST_F(UiFixture, SceneRectsFollowTheScreenSize) {
    world.env().screenWidth = 1920, world.env().screenHeight = 1080;
    frame();
    auto* bar = comp<UiRect>("HUD/HealthBar");
    // The scale is 1920 / 1280 = 1.5, so 20, 20, 300, 30 becomes 30, 30, 450, 45.
    EXPECT_EQ(bar->screenRect(), (ScreenRect{30, 30, 450, 45}));
    auto* play = comp<UiRect>("HUD/Play");
    EXPECT_EQ(play->screenRect(), (ScreenRect{810, 495, 300, 90}));
    EXPECT_EQ(comp<UiRect>("HUD/Play/Label")->screenRect(), play->screenRect());
    world.env().screenWidth = 1280, world.env().screenHeight = 720;
    frame();
    // The same component is read again after the resize, so its rect must be worked out anew in
    // the frame and not kept from the first layout.
    EXPECT_EQ(play->screenRect(), (ScreenRect{540, 330, 200, 60}));
}

}  // namespace
