// The renderer's fill saving (depth laid first, each draw lit by only the lamps that reach it) must
// not change a single pixel: each scene is drawn with it and without it and the pictures compared.
// Opens its own window; run under a virtual display.
#include "CaptureTools.h"
#include "FeatureScenes.h"
#include "engine/render/Projection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace engine;
using demo::item;
using demo::trs;

namespace {

constexpr int kW = 320, kH = 180;

class FillSaving : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rig_ = new capture::Rig(capture::openRig("render_fill_test", kW, kH)); }
    static void TearDownTestSuite() {
        delete rig_;
        rig_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(rig_->status, 0) << "no window or renderer"; }

    static capture::Image draw(const FrameView& view, bool saving, const std::string& name) {
        rig_->renderer->setFillSaving(saving);
        const std::string path = (std::filesystem::current_path() / name).string();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        capture::Image img;
        if (!rig_->renderer->capturePng(view, kW, kH, path, 1)) return img;
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &channels, 3);
        if (data) img.px.reset(data, stbi_image_free);
        rig_->renderer->setFillSaving(true);
        return img;
    }

    static capture::Rig* rig_;
};

capture::Rig* FillSaving::rig_ = nullptr;

// Pixels whose colour differs in any channel.
int differing(const capture::Image& a, const capture::Image& b) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (std::memcmp(a.at(x, y), b.at(x, y), 3) != 0) ++n;
    return n;
}

LocalLightView lamp(LocalLightKind kind, Vec3 pos, Vec3 dir, Color color, float range, bool shadows = false) {
    LocalLightView l;
    l.kind = kind;
    l.position = pos;
    l.direction = dir;
    l.color = color;
    l.intensity = 1.5f;
    l.range = range;
    l.spotAngleDeg = 50;
    l.shadows = shadows;
    return l;
}

// A dim floor with a row of boxes and more lamps than a frame takes, most reaching only a box or two.
FrameView lampRow() {
    FrameView v = features::base();
    v.ambient = {0.05f, 0.05f, 0.06f, 1};
    v.light.intensity = 0.2f;
    for (int i = 0; i < 9; ++i) {
        const float x = -8.0f + 2.0f * static_cast<float>(i);
        v.items.push_back(item(Primitive::Box, trs({x, 0.5f, 4}, {0, 20.0f * static_cast<float>(i), 0}), {0.8f, 0.8f, 0.8f, 1}));
        const Color c{i % 3 == 0 ? 1.0f : 0.3f, i % 3 == 1 ? 1.0f : 0.3f, i % 3 == 2 ? 1.0f : 0.3f, 1};
        v.localLights.push_back(lamp(LocalLightKind::Point, {x, 1.2f, 3}, {0, 0, 1}, c, 1.8f));
        v.localLights.push_back(lamp(LocalLightKind::Point, {x + 1, 0.4f, 2}, {0, 0, 1}, c, 1.2f));
    }
    return v;
}

// Spots: two casting shadows over a pillar, one turned away from every box, one far off, all with
// the sun's shadows on.
FrameView spots() {
    FrameView v = features::base();
    v.ambient = {0.05f, 0.05f, 0.06f, 1};
    v.items.push_back(item(Primitive::Box, trs(features::kPillarCentre, {0, 0, 0}, {1, 2, 1}), {0.7f, 0.7f, 0.7f, 1}));
    v.items.push_back(item(Primitive::Sphere, trs({1.5f, 0.6f, 2}, {0, 0, 0}, {1.2f, 1.2f, 1.2f}), {0.9f, 0.6f, 0.4f, 1}));
    v.localLights.push_back(lamp(LocalLightKind::Spot, {-3.5f, 3, 2}, {1, -1, 0}, {1, 0.9f, 0.7f, 1}, 8, true));
    v.localLights.push_back(lamp(LocalLightKind::Spot, {2.5f, 3, 0}, {0, -1, 0.4f}, {0.6f, 0.8f, 1, 1}, 6, true));
    v.localLights.push_back(lamp(LocalLightKind::Spot, {0, 2, 6}, {0, 1, 0}, {1, 0, 0, 1}, 9));
    v.localLights.push_back(lamp(LocalLightKind::Spot, {30, 2, 6}, {0, -1, 0}, {0, 1, 0, 1}, 4));
    return v;
}

// What the depth laid first could get wrong: a single-sided quad seen from behind standing in front
// of a box, a mirrored box, a fading box over another, a see-through box and a skinned one.
inline const Vec3 kBehindQuadBox{-2.5f, 0.6f, 3};
inline const Vec3 kBehindMirroredQuadBox{-5, 0.6f, 4};
FrameView facings() {
    FrameView v = features::base();
    DrawItem hidden = item(Primitive::Box, trs(kBehindQuadBox, {0, 0, 0}, {1.2f, 1.2f, 1.2f}), {1, 0, 0, 1});
    hidden.material.unlit = true;
    v.items.push_back(hidden);
    // A quad faces -z; turned round it shows its back to the camera, which must see through it.
    v.items.push_back(item(Primitive::Quad, trs(kBehindQuadBox - Vec3(0, 0, 1.2f), {0, 180, 0}, {2, 2, 1}), {0, 0, 1, 1}));
    DrawItem hidden2 = item(Primitive::Box, trs(kBehindMirroredQuadBox, {0, 0, 0}, {1.2f, 1.2f, 1.2f}), {1, 0, 0, 1});
    hidden2.material.unlit = true;
    v.items.push_back(hidden2);
    // The same with a mirrored quad, whose faces wind the other way round.
    v.items.push_back(item(Primitive::Quad, trs(kBehindMirroredQuadBox - Vec3(0, 0, 1.2f), {0, 180, 0}, {-2, 2, 1}), {0, 0, 1, 1}));
    v.items.push_back(item(Primitive::Box, trs({0, 0.6f, 3}, {0, 30, 0}, {-1, 1.2f, 1}), {0.3f, 0.9f, 0.3f, 1}));
    DrawItem fading = item(Primitive::Box, trs({1.8f, 0.8f, 1.5f}, {0, 0, 0}, {0.8f, 0.8f, 0.8f}), {0.9f, 0.9f, 0.2f, 1});
    fading.coverage = 0.5f;
    v.items.push_back(fading);
    v.items.push_back(item(Primitive::Box, trs({2.2f, 0.8f, 3}, {0, 0, 0}, {1, 1.6f, 1}), {0.5f, 0.5f, 0.9f, 1}));
    v.items.push_back(item(Primitive::Box, trs({0, 1.8f, 1}, {0, 0, 0}, {0.7f, 0.7f, 0.7f}), {1, 1, 1, 0.4f}));
    v.skinned.push_back(features::skinnedBox(trs({-0.8f, 0.5f, 1.2f}, {0, 45, 0}, {0.6f, 1, 0.6f}), {0.9f, 0.5f, 0.2f, 1}));
    v.localLights.push_back(lamp(LocalLightKind::Point, {0, 1.5f, 1.5f}, {0, 0, 1}, {1, 0.8f, 0.6f, 1}, 4));
    return v;
}

struct Case {
    const char* name;
    FrameView (*build)();
};

TEST_F(FillSaving, GivesTheSamePictureAsDrawingEverythingWithEveryLamp) {
    const Case cases[] = {{"lamp-row", lampRow}, {"spots", spots}, {"facings", facings}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameView view = c.build();
        const capture::Image saved = draw(view, true, std::string("fill-") + c.name + "-saving.png");
        const capture::Image full = draw(view, false, std::string("fill-") + c.name + "-full.png");
        ASSERT_TRUE(saved.px && full.px);
        ASSERT_EQ(saved.w, full.w);
        EXPECT_EQ(differing(saved, full), 0);
        // The lamps are in the picture at all: without them it is another one.
        FrameView dark = view;
        dark.localLights.clear();
        const capture::Image unlit = draw(dark, true, std::string("fill-") + c.name + "-nolamps.png");
        ASSERT_TRUE(unlit.px);
        EXPECT_GT(differing(saved, unlit), kW * kH / 100);
    }
}

TEST_F(FillSaving, ASingleSidedFaceSeenFromBehindHidesNothing) {
    const FrameView view = facings();
    const capture::Image img = draw(view, true, "fill-behind-quad.png");
    ASSERT_TRUE(img.px);
    for (const Vec3& box : {kBehindQuadBox, kBehindMirroredQuadBox}) {
        const Vec3 p = worldToScreenPoint(view.camera, box, {static_cast<float>(kW), static_cast<float>(kH)});
        const unsigned char* px = img.at(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_GT(px[0], 200) << "box at x " << box.x;
        EXPECT_LT(px[2], 60) << "box at x " << box.x;
    }
}

}  // namespace
