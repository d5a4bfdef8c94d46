// Checks the pictures of the TestLooks scene (looks_capture.console, this test's fixture): the
// skinned figures stand where their skeletons are, on the GPU, dressed in their looks, so each is
// told apart by the colour at its chest and its head.
#include "engine/render/Projection.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace engine;

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
    float lum() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

struct Image {
    int w = 0, h = 0;
    std::shared_ptr<unsigned char> px;
    Rgb at(int x, int y) const {
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    // Mean of a 5 x 5 block around a pixel.
    Rgb around(Vec2 c) const {
        Rgb sum;
        int n = 0;
        for (int y = int(c.y) - 2; y <= int(c.y) + 2; ++y)
            for (int x = int(c.x) - 2; x <= int(c.x) + 2; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                Rgb p = at(x, y);
                sum.r += p.r, sum.g += p.g, sum.b += p.b, ++n;
            }
        if (n) sum.r /= float(n), sum.g /= float(n), sum.b /= float(n);
        return sum;
    }
};

Image load(const std::string& name) {
    Image img;
    const char* dir = std::getenv("LOOKS_CAPTURE_DIR");
    if (!dir) return img;
    int channels = 0;
    unsigned char* data = stbi_load((std::string(dir) + "/" + name).c_str(), &img.w, &img.h, &channels, 3);
    if (data) img.px.reset(data, stbi_image_free);
    return img;
}

// The scene's cameras (tests/data/scenes/TestLooks.json).
CameraView camera(Vec3 position, Vec3 rotation, float fov) {
    CameraView c;
    c.position = position;
    c.rotation = fromEuler(rotation);
    c.fovDeg = fov;
    return c;
}

using ColourCheck = std::function<bool(const Rgb&)>;
bool orange(const Rgb& c) { return c.r > c.g + 50 && c.g > c.b + 20; }
bool lightBlue(const Rgb& c) { return c.b > c.r + 25 && c.lum() > 110; }
bool darkNavy(const Rgb& c) { return c.lum() < 60 && c.b > c.r; }
bool white(const Rgb& c) { return c.lum() > 170 && std::abs(c.r - c.b) < 40; }
bool purple(const Rgb& c) { return c.r > c.g + 30 && c.b > c.g + 30; }
bool skin(const Rgb& c) { return c.r > c.b + 25 && c.r > 80; }

TEST(LooksCapture, EachLookIsToldApartByItsClothesAndStandsWhereItsSkeletonIs) {
    Image img = load("looks.png");
    ASSERT_TRUE(img.px) << "looks.png missing";
    const CameraView cam = camera({0, 1.25f, 6.2f}, {4, 180, 0}, 50);
    const Vec2 screen(float(img.w), float(img.h));
    struct Case {
        const char* look;
        float x;
        ColourCheck chest;
    };
    const Case cases[] = {{"InmateOrange", 2.7f, orange}, {"Guard", 0.9f, lightBlue}, {"InmateHero", 0, orange},
                          {"Police", -0.9f, darkNavy},    {"Scientist", -1.8f, white}, {"Dealer", -2.7f, purple}};
    for (const Case& c : cases) {
        Rgb chest = img.around(Vec2(worldToScreenPoint(cam, {c.x, 1.25f, 0.12f}, screen)));
        EXPECT_TRUE(c.chest(chest)) << c.look << " chest " << chest.r << " " << chest.g << " " << chest.b;
        Rgb face = img.around(Vec2(worldToScreenPoint(cam, {c.x, 1.70f, 0.12f}, screen)));
        EXPECT_TRUE(skin(face)) << c.look << " face " << face.r << " " << face.g << " " << face.b;
        // Between two figures only the wall shows: the mesh does not spill out of its skeleton.
        Rgb gap = img.around(Vec2(worldToScreenPoint(cam, {c.x - 0.45f, 1.25f, 0}, screen)));
        EXPECT_NEAR(gap.lum(), img.around(Vec2(worldToScreenPoint(cam, {0.45f, 1.25f, 0}, screen))).lum(), 12) << c.look;
    }
    // The striped inmate's top alternates dark and light down the chest.
    int changes = 0;
    bool wasDark = false;
    const Vec2 top(worldToScreenPoint(cam, {1.8f, 1.4f, 0.12f}, screen)), bottom(worldToScreenPoint(cam, {1.8f, 1.05f, 0.12f}, screen));
    for (int y = int(top.y); y <= int(bottom.y); ++y) {
        bool dark = img.at(int(top.x), y).lum() < 80;
        if (y > int(top.y) && dark != wasDark) ++changes;
        wasDark = dark;
    }
    EXPECT_GE(changes, 4) << "stripes on the striped inmate";
}

TEST(LooksCapture, UpCloseTheGuardAndThePolicemanWearCapsAndTheHeroHisHair) {
    Image img = load("looks-close.png");
    ASSERT_TRUE(img.px) << "looks-close.png missing";
    const CameraView cam = camera({0, 1.5f, 2.2f}, {8, 180, 0}, 45);
    const Vec2 screen(float(img.w), float(img.h));
    auto colourAt = [&](Vec3 p) { return img.around(Vec2(worldToScreenPoint(cam, p, screen))); };
    Rgb guardCap = colourAt({0.9f, 1.82f, 0.05f}), policeCap = colourAt({-0.9f, 1.83f, 0.05f}), hair = colourAt({0, 1.8f, 0.05f});
    EXPECT_TRUE(guardCap.b > guardCap.r + 30 && guardCap.lum() < 90) << guardCap.r << " " << guardCap.g << " " << guardCap.b;
    EXPECT_TRUE(darkNavy(policeCap)) << policeCap.r << " " << policeCap.g << " " << policeCap.b;
    EXPECT_TRUE(hair.r > hair.b + 30 && hair.lum() < 140) << "brown hair " << hair.r << " " << hair.g << " " << hair.b;
    // Eyes: dark pupils on the hero's light face.
    Rgb eye = colourAt({-0.042f, 1.637f, 0.14f}), cheek = colourAt({-0.05f, 1.6f, 0.12f});
    EXPECT_LT(eye.lum(), cheek.lum() - 30) << "an eye on the hero's face";
    // The guard's baton hangs at his right hip, outside the trousers.
    Rgb baton = colourAt({0.9f + 0.262f, 0.8f, 0.08f});
    EXPECT_LT(baton.lum(), 45) << "baton " << baton.r << " " << baton.g << " " << baton.b;
}

}  // namespace
