// Checks the pictures the windowed game wrote from render_capture.console (that run is this
// test's fixture): the right size, a real scene in them, and darkness once the lights go out.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

struct Image {
    int w = 0, h = 0;
    std::shared_ptr<unsigned char> px;
    float luminance(int x, int y) const {
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
    float meanLuminance() const {
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sum += luminance(x, y);
        return static_cast<float>(sum / (static_cast<double>(w) * h));
    }
    size_t distinctColours() const {
        std::set<unsigned> seen;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; i += 7) {
            const unsigned char* p = px.get() + i * 3;
            seen.insert((p[0] >> 2) << 12 | (p[1] >> 2) << 6 | (p[2] >> 2));
        }
        return seen.size();
    }
};

Image load(const std::string& name) {
    Image img;
    const char* dir = std::getenv("PRESENT_CAPTURE_DIR");
    if (!dir) return img;
    int channels = 0;
    unsigned char* data = stbi_load((std::string(dir) + "/" + name).c_str(), &img.w, &img.h, &channels, 3);
    if (data) img.px.reset(data, stbi_image_free);
    return img;
}

constexpr int kWidth = 1280, kHeight = 720;  // the game's default window

TEST(WindowedCapture, LitSceneHasTheWindowSizeAndShowsAScene) {
    Image lit = load("lit.png");
    ASSERT_TRUE(lit.px) << "lit.png missing (PRESENT_CAPTURE_DIR=" << (std::getenv("PRESENT_CAPTURE_DIR") ? std::getenv("PRESENT_CAPTURE_DIR") : "unset") << ")";
    EXPECT_EQ(lit.w, kWidth);
    EXPECT_EQ(lit.h, kHeight);
    // Shaded primitives, a figure and text give many colours; a blank or cleared frame gives a few.
    EXPECT_GT(lit.distinctColours(), 200u);
    float mean = lit.meanLuminance();
    EXPECT_GT(mean, 40);
    EXPECT_LT(mean, 230);
}

TEST(WindowedCapture, SuperSizedCaptureIsAWholeMultipleOfTheWindow) {
    Image big = load("lit-2x.png"), lit = load("lit.png");
    ASSERT_TRUE(big.px && lit.px);
    EXPECT_EQ(big.w, 2 * kWidth);
    EXPECT_EQ(big.h, 2 * kHeight);
    // The same picture, only finer: averages agree closely.
    EXPECT_NEAR(big.meanLuminance(), lit.meanLuminance(), 4.0f);
}

TEST(WindowedCapture, BlackAmbientAndNoLightDarkenTheYardButNotTheEmission) {
    Image lit = load("lit.png"), dark = load("dark.png");
    ASSERT_TRUE(lit.px && dark.px);
    ASSERT_EQ(dark.w, lit.w);
    ASSERT_EQ(dark.h, lit.h);
    EXPECT_LT(dark.meanLuminance(), lit.meanLuminance() * 0.6f);
    // The floor in the lower middle of the view goes black.
    float floorLit = 0, floorDark = 0;
    for (int y = kHeight * 3 / 4; y < kHeight * 3 / 4 + 40; ++y)
        for (int x = kWidth / 2 - 20; x < kWidth / 2 + 20; ++x) floorLit += lit.luminance(x, y), floorDark += dark.luminance(x, y);
    EXPECT_LT(floorDark, floorLit * 0.1f);
    // The lamp glows by emission: some bright warm pixels remain below the caption bar.
    int glowing = 0;
    for (int y = kHeight / 6; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (dark.luminance(x, y) > 150) ++glowing;
    EXPECT_GT(glowing, 200);
}

}  // namespace
