// The touch controls in the UI overlay: which zones draw, with which picture, and where the knob sits.
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/input/TouchPad.h"
#include "engine/ui/TouchPadOverlay.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace engine;

namespace {

// Loads the scene with real input and UI modules and runs one frame, so each test starts with a
// filled overlay. The tests change pads, buttons or touches, call frame() to rebuild the overlay,
// then look up the drawn rects by picture name.
class TouchOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiComponents();
        registerInputComponents();
        // The real data folder: the default layout's pictures must exist as files.
        world.env().dataDir = IRONYARD_DATA_DIR;
        // pixels() multiplies by these same two numbers, so change them together.
        world.env().screenWidth = 1280;
        world.env().screenHeight = 720;
        input = world.addModule(std::make_unique<InputModule>(std::string(IRONYARD_DATA_DIR) + "/input/bindings.json"));
        // The UI module holds a pointer to the input module's state, so the input module has to be
        // added first.
        ui = world.addModule(std::make_unique<UiModule>(&input->state()));
        // Ids handed out per file, as the renderer does; the test reads the picture back by name.
        ui->setTextureLookup([this](const std::string& file) {
            // Folder and extension are dropped, so "textures/touch_jump.png" is filed as
            // "touch_jump", the name the tests ask for.
            std::string stem = std::filesystem::path(file).stem().string();
            // emplace keeps the id of a name already known, and a new one gets the current size
            // plus one: 1, then 2, then 3. Ids never start at 0, because the tests read texture 0
            // as a plain rect without a picture.
            auto [it, added] = ids.emplace(stem, static_cast<int>(ids.size()) + 1);
            return it->second;
        });
        world.scenes().registerScene("UiTouchPad", std::string(UI_TEST_DATA) + "/scenes/UiTouchPad.json");
        ASSERT_TRUE(world.scenes().loadNow("UiTouchPad")) << world.scenes().lastErrors().joined();
        pad = world.find("Joystick")->getComponent<TouchPad>();
        small = world.find("SmallPad")->getComponent<TouchPad>();
        ASSERT_TRUE(pad && small);
        frame();
    }
    void frame() { world.frame(1.0f / 60.0f); }

    // The pointers lead into the overlay's own items, so fetch them again after frame() instead of
    // keeping them. A name that was never looked up has no id and gives an empty list.
    std::vector<const OverlayRect*> rectsWith(const std::string& texture) const {
        std::vector<const OverlayRect*> found;
        auto it = ids.find(texture);
        if (it == ids.end()) return found;
        for (const auto& item : ui->overlay())
            if (auto* r = std::get_if<OverlayRect>(&item); r && r->texture == it->second) found.push_back(r);
        return found;
    }
    // gtest's ASSERT macros need a void function, so a wrong count is recorded with EXPECT and
    // nullptr comes back. Callers check for null before they read the rect.
    const OverlayRect* only(const std::string& texture) const {
        auto all = rectsWith(texture);
        EXPECT_EQ(all.size(), 1u) << texture;
        return all.size() == 1 ? all.front() : nullptr;
    }
    // The zone in pixels: x, y, w, h.
    Vec4 pixels(const TouchZone& z) const {
        // Zone rects are fractions of the screen: x 0.5 becomes pixel 640 and h 0.25 becomes 180.
        // In the result z is the width and w the height.
        return {z.rect.x * 1280, z.rect.y * 720, z.rect.w * 1280, z.rect.h * 720};
    }
    static Vec2 centreOf(const OverlayRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

    World world;
    InputModule* input = nullptr;
    UiModule* ui = nullptr;
    TouchPad* pad = nullptr;
    TouchPad* small = nullptr;
    std::map<std::string, int> ids;
};

TEST_F(TouchOverlay, DefaultLayoutDrawsEveryVisibleZoneAsARealPicture) {
    TouchPadOverlay files;
    for (int i = 0; i < pad->zoneCount(); ++i) {
        const TouchZone& z = *pad->zone(i);
        // The swipe zone is left out because it is drawn without a picture, at most as an outline.
        if (z.kind == TouchZoneKind::Swipe) continue;
        for (const std::string& name : {z.releasedImage, z.pressedImage})
            EXPECT_FALSE(files.fileOf(name).empty()) << z.name << " names " << name << ", not in data/textures";
    }
    // These are checked by name because they need not belong to a zone of the default layout.
    for (const char* heroPicture : {"touch_punch", "touch_sword", "touch_shoot", TouchPadOverlay::kKnobTexture})
        EXPECT_FALSE(files.fileOf(heroPicture).empty()) << heroPicture;

    // Buttons: the square centred in their zone, released picture, see-through.
    for (int i = 1; i <= 4; ++i) {
        const TouchZone& z = *pad->zone(i);
        const OverlayRect* r = only(z.releasedImage);
        ASSERT_NE(r, nullptr) << z.name;
        const Vec4 p = pixels(z);
        // The side is the shorter side of the zone, so a 200 by 100 zone holds a 100 by 100
        // button.
        EXPECT_NEAR(r->w, std::min(p.z, p.w), 0.01f) << z.name;
        EXPECT_FLOAT_EQ(r->w, r->h) << z.name << " stays round";
        EXPECT_NEAR(centreOf(*r).x, p.x + p.z / 2, 0.01f) << z.name;
        EXPECT_NEAR(centreOf(*r).y, p.y + p.w / 2, 0.01f) << z.name;
        EXPECT_GT(r->color.a, 0.2f);
        EXPECT_LT(r->color.a, 1.0f) << "the game must show through";
        EXPECT_TRUE(rectsWith(z.pressedImage).empty()) << z.name << " is not pressed";
    }
    ASSERT_NE(only("touch_stick_base"), nullptr);
    ASSERT_NE(only(TouchPadOverlay::kKnobTexture), nullptr);

    // The touch controls lie under the canvases.
    const auto& items = ui->overlay();
    // Overlay order is drawing order. The first plain 100 by 100 rect marks where the canvases
    // begin, and no textured rect may follow it.
    auto panel = std::find_if(items.begin(), items.end(), [](const OverlayItem& i) {
        auto* r = std::get_if<OverlayRect>(&i);
        return r && r->texture == 0 && r->w == 100 && r->h == 100;
    });
    ASSERT_NE(panel, items.end());
    for (auto it = panel; it != items.end(); ++it) {
        if (auto* r = std::get_if<OverlayRect>(&*it)) {
            EXPECT_EQ(r->texture, 0) << "touch picture drawn over a panel";
        }
    }
}

TEST_F(TouchOverlay, HiddenZonesDrawNothingAndTheLookAreaOnlyAnOutlineOnATouchScreen) {
    EXPECT_TRUE(rectsWith("touch_sword").empty()) << "SmallPad's Secret starts hidden";
    // Showing or hiding a zone reaches the overlay only when the next frame rebuilds it.
    small->ShowZone(1);
    frame();
    EXPECT_EQ(rectsWith("touch_sword").size(), 1u);

    pad->HideZone(4);  // Jump
    frame();
    EXPECT_TRUE(rectsWith("touch_jump").empty());
    EXPECT_EQ(rectsWith("touch_punch").size(), 1u) << "the other zones stay";
    pad->ShowZone(4);
    pad->object().setActive(false);
    frame();
    EXPECT_TRUE(rectsWith("touch_punch").empty()) << "a pad that is not live draws nothing";
    pad->object().setActive(true);

    // On a desktop the look area is not drawn; once a finger has been seen, a faint outline is.
    auto faint = [&] {
        // Counts rects with no picture that are no more opaque than the look outline. One outline
        // is expected to come out as four of them.
        int n = 0;
        for (const auto& i : ui->overlay())
            if (auto* r = std::get_if<OverlayRect>(&i); r && r->texture == 0 && r->color.a <= TouchPadOverlay::kLookOutlineAlpha) ++n;
        return n;
    };
    // The pad was switched back on just above, so this frame puts its zones back before the
    // desktop count is taken.
    frame();
    EXPECT_EQ(faint(), 0);
    world.env().touchScreen = true;
    frame();
    EXPECT_EQ(faint(), 4);
}

TEST_F(TouchOverlay, PressedButtonsShowTheirPressedPicture) {
    std::string err;
    // Fire1 stands for the attack zone here: holding it swaps touch_punch for its pressed picture
    // and makes it more opaque.
    ASSERT_TRUE(input->setButton("Fire1", true, err)) << err;
    frame();
    const OverlayRect* down = only("touch_punch_pressed");
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(rectsWith("touch_punch").empty());
    EXPECT_GT(down->color.a, TouchPadOverlay::kReleasedAlpha);

    // The hero hands one picture for both states: the drawn pressed variant still shows the press.
    pad->setZoneImages(TouchControls::kAttackZone, "touch_sword", "touch_sword");
    frame();
    EXPECT_EQ(rectsWith("touch_sword_pressed").size(), 1u);
    // Muted while a weapon is drawn: the press does not show, and the button fades.
    pad->SetAttackReporting(false);
    frame();
    ASSERT_NE(only("touch_sword"), nullptr);
    EXPECT_FLOAT_EQ(only("touch_sword")->color.a, TouchPadOverlay::kMutedAlpha);
    pad->SetAttackReporting(true);
    ASSERT_TRUE(input->setButton("Fire1", false, err));
    frame();
    EXPECT_TRUE(rectsWith("touch_sword_pressed").empty());

    // A finger on Jump.
    const Vec4 jump = pixels(*pad->zone(4));
    // The finger lands in the middle of the zone. Id 3 has to come back in the Ended call below,
    // as it ties the two phases to one finger.
    input->state().injectTouch(3, Vec2{jump.x + jump.z / 2, jump.y + jump.w / 2}, TouchPhase::Began);
    frame();
    EXPECT_EQ(rectsWith("touch_jump_pressed").size(), 1u);
    input->state().injectTouch(3, Vec2{jump.x + jump.z / 2, jump.y + jump.w / 2}, TouchPhase::Ended);
    // Two frames pass before the check, so the release has been taken in when the overlay is read.
    frame();
    frame();
    EXPECT_TRUE(rectsWith("touch_jump_pressed").empty());
}

TEST_F(TouchOverlay, KnobFollowsTheStick) {
    const Vec4 z = pixels(*pad->zone(0));
    const Vec2 centre{z.x + z.z / 2, z.y + z.w / 2};
    // The knob's reach is half the shorter side of the zone: 100 pixels in a 200 by 300 zone.
    const float travel = 0.5f * std::min(z.z, z.w);
    struct Case {
        Vec2 axes;
        Vec2 knob;  // expected offset in travels, screen y down
    };
    // Full push on both axes has length 1.41 and is cut back to the unit circle, which leaves
    // about 0.707 on each. The pair (-0.3, -0.4) has length 0.5 and passes unchanged. Vertical
    // changes sign because screen y grows downwards.
    const float d = std::sqrt(0.5f);
    for (const Case& c : {Case{{0, 0}, {0, 0}}, Case{{1, 0}, {1, 0}}, Case{{0, 1}, {0, -1}},
                          Case{{-0.3f, -0.4f}, {-0.3f, 0.4f}}, Case{{1, 1}, {d, -d}}}) {
        pad->controls().setAxis("Horizontal", c.axes.x);
        pad->controls().setAxis("Vertical", c.axes.y);
        frame();
        const OverlayRect* knob = only(TouchPadOverlay::kKnobTexture);
        ASSERT_NE(knob, nullptr);
        // Dividing by the travel turns pixels into stick units, so one tolerance fits any zone
        // size.
        const Vec2 off = (centreOf(*knob) - centre) / travel;
        EXPECT_NEAR(off.x, c.knob.x, 1e-3f) << c.axes.x << "," << c.axes.y;
        EXPECT_NEAR(off.y, c.knob.y, 1e-3f) << c.axes.x << "," << c.axes.y;
        const OverlayRect* base = only("touch_stick_base");
        ASSERT_NE(base, nullptr);
        EXPECT_NEAR(centreOf(*base).x, centre.x, 0.01f) << "the base stays put";
        EXPECT_GT(base->w, knob->w);
    }
    // Drops the axes set in the loop, last (1, 1), so that the finger alone places the knob.
    pad->controls().clearInjected();

    // A finger half a travel right of the centre and a quarter up.
    input->state().injectTouch(9, centre + Vec2{travel * 0.5f, -travel * 0.25f}, TouchPhase::Began);
    frame();
    const OverlayRect* knob = only(TouchPadOverlay::kKnobTexture);
    ASSERT_NE(knob, nullptr);
    EXPECT_NEAR(centreOf(*knob).x - centre.x, travel * 0.5f, 0.01f);
    EXPECT_NEAR(centreOf(*knob).y - centre.y, -travel * 0.25f, 0.01f);
    EXPECT_GT(knob->color.a, TouchPadOverlay::kReleasedAlpha) << "a held stick stands out";
}

TEST_F(TouchOverlay, DesktopSwitchAndMissingPictures) {
    // PhoneOnly keeps its zones off a desktop until a finger is seen.
    EXPECT_TRUE(rectsWith("touch_draw").size() == 1u) << "only the default Draw";
    world.env().touchScreen = true;
    frame();
    EXPECT_EQ(rectsWith("touch_draw").size(), 2u);

    // A picture that is not there: a plain panel with the zone's name, so the button is still found.
    const Vec4 lost = pixels(*small->zone(2));
    bool panel = false, label = false;
    for (const auto& i : ui->overlay()) {
        // The panel must share the zone's top edge but may be narrower, so x is only checked to
        // lie within the zone. The small margins absorb float rounding.
        if (auto* r = std::get_if<OverlayRect>(&i); r && r->texture == 0 && std::abs(r->y - lost.y) < 0.01f &&
                                                      r->x >= lost.x && r->x + r->w <= lost.x + lost.z + 0.01f)
            panel = true;
        if (auto* t = std::get_if<OverlayText>(&i); t && t->text == "Lost") label = true;
    }
    EXPECT_TRUE(panel);
    EXPECT_TRUE(label);
    // ids holds each name the lookup was asked for, so a missing entry proves that no request was
    // made.
    EXPECT_EQ(ids.count("no_such_picture"), 0u) << "the renderer is not asked for a file that is not there";
}

}  // namespace
