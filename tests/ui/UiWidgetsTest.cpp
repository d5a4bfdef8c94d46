// Widgets on a scene file: fill amounts, sliders, buttons and their bindings, hit testing, overlay.
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Canvas.h"

#include <fstream>

using namespace engine;
using namespace uitest;

namespace {

// Positions and sizes are compared exactly, so pass the rect the layout itself computed and not a
// recalculated one. When several rects coincide the last one is returned, which is the one drawn
// on top. Null means nothing was drawn there.
const OverlayRect* rectAt(const std::vector<OverlayItem>& items, const ScreenRect& r) {
    const OverlayRect* found = nullptr;
    for (const auto& i : items)
        if (auto* o = std::get_if<OverlayRect>(&i); o && o->x == r.x && o->y == r.y && o->w == r.width && o->h == r.height) found = o;
    return found;
}

TEST_F(UiFixture, FillAmountIsClampedAndDrawn) {
    auto* bar = comp<Image>("HUD/HealthBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->texture);
    EXPECT_NE(bar->texture->file.find("textures/bar.png"), std::string::npos);
    int asked = 0;
    // Only the bar's picture gets 42, so finding 42 on the drawn rect shows that the id came
    // through this lookup. The counter shows that it was called at all.
    ui->setTextureLookup([&](const std::string& file) { return ++asked, file.find("bar.png") != std::string::npos ? 42 : 0; });
    frame();
    const OverlayRect* drawn = rectAt(ui->overlay(), comp<UiRect>("HUD/HealthBar")->screenRect());
    ASSERT_NE(drawn, nullptr);
    EXPECT_FLOAT_EQ(drawn->fillAmount, 0.5f);
    EXPECT_EQ(drawn->fillOrigin, FillOrigin::Left);
    EXPECT_EQ(drawn->texture, 42);
    EXPECT_GT(asked, 0);

    // Each pair is the value written and the value expected after a frame. The frame corrects the
    // field itself as well as what is drawn: 1.7 becomes 1, -0.25 becomes 0, and 0.3 stays.
    for (auto [written, readBack] : {std::pair{1.7f, 1.0f}, {-0.25f, 0.0f}, {0.3f, 0.3f}}) {
        bar->fillAmount = written;  // as loading code copies a progress value straight in
        frame();
        EXPECT_FLOAT_EQ(bar->fillAmount, readBack) << written;
        EXPECT_FLOAT_EQ(rectAt(ui->overlay(), comp<UiRect>("HUD/HealthBar")->screenRect())->fillAmount, readBack);
    }
}

TEST_F(UiFixture, SliderClampsItsValueAndStretchesItsFill) {
    auto* s = comp<Slider>("HUD/Taunt");
    ASSERT_NE(s, nullptr);
    // The value is already limited once the scene is loaded, before any call to setValue.
    EXPECT_FLOAT_EQ(s->value, 22);  // 40 in the file, range 0..22
    auto* fill = comp<UiRect>("HUD/Taunt/Fill");
    EXPECT_FLOAT_EQ(fill->screenRect().width, comp<UiRect>("HUD/Taunt")->screenRect().width);

    std::vector<float> seen;
    s->onValueChanged.push_back([&](float v) { seen.push_back(v); });
    // Whole-number steps round to the nearest, so 5.6 gives 6. The limits come into play at -3,
    // which gives 0.
    s->setValue(5.6f);  // whole numbers
    EXPECT_FLOAT_EQ(s->value, 6);
    s->setValue(-3);
    EXPECT_FLOAT_EQ(s->value, 0);
    s->setValue(0);  // unchanged: no notification
    // Three calls leave two entries, and listeners receive the corrected value, not the one passed
    // in.
    EXPECT_EQ(seen, (std::vector<float>{6, 0}));

    // A direct write skips setValue, so the fill follows only at the next frame: 11 in 0..22 is
    // 0.5, half the slider's width. The 99 below is cut to 22 in the same way.
    s->value = 11;  // code writing the field directly
    frame();
    EXPECT_NEAR(s->normalizedValue(), 0.5f, 1e-6);
    EXPECT_NEAR(fill->screenRect().width, comp<UiRect>("HUD/Taunt")->screenRect().width * 0.5f, 0.01);
    s->value = 99;
    frame();
    EXPECT_FLOAT_EQ(s->value, 22);

    // The ends are put in order, giving 10..30. The value 22 lies inside the new range and so
    // stays.
    s->setRange(30, 10);  // reversed by mistake
    EXPECT_FLOAT_EQ(s->minValue, 10);
    EXPECT_FLOAT_EQ(s->maxValue, 30);
    EXPECT_FLOAT_EQ(s->value, 22);
}

TEST_F(UiFixture, PointerDragsAnInteractableSlider) {
    auto* s = comp<Slider>("HUD/Taunt");
    // The slider itself has no image to hit; give it a background as designers do.
    s->object().addComponent<Image>();
    // The new image needs a frame before the pointer is sent to it.
    frame();
    const ScreenRect r = comp<UiRect>("HUD/Taunt")->screenRect();
    // A quarter of the way along 0..22 is 5.5.
    pressAt({r.x + r.width * 0.25f, r.y + r.height / 2});
    EXPECT_FLOAT_EQ(s->value, 6);  // 5.5 rounds to a whole 6
    s->interactable = false;
    // This spot would give 19.8, rounded to 20, if the slider still listened to the pointer.
    pressAt({r.x + r.width * 0.9f, r.y + r.height / 2});
    EXPECT_FLOAT_EQ(s->value, 6);
}

TEST_F(UiFixture, OnlyAShownInteractableButtonRunsItsBindingOnce) {
    const ScreenRect play = comp<UiRect>("HUD/Play")->screenRect();
    const ScreenRect locked = comp<UiRect>("HUD/Locked")->screenRect();
    const ScreenRect hidden = comp<UiRect>("HUD/Hidden")->screenRect();
    auto centre = [](const ScreenRect& r) { return Vec2{r.x + r.width / 2, r.y + r.height / 2}; };

    clickAt(centre(locked));
    EXPECT_EQ(probe->levelCalls, 0);
    EXPECT_TRUE(ui->pressTakenByUi() || ui->pointerOverUi());  // the locked button still swallows the press
    clickAt(centre(hidden) + Vec2{0, 200});  // where the hidden button would sit
    EXPECT_EQ(probe->levelCalls, 0);

    int listened = 0;
    comp<Button>("HUD/Play")->listeners.push_back([&] { ++listened; });
    // Press and release are sent apart to show that the press only marks the button as held.
    // Binding and listener both run on release.
    pressAt(centre(play));
    EXPECT_EQ(probe->levelCalls, 0) << "a click lands on release";
    EXPECT_EQ(ui->pressedButton(), comp<Button>("HUD/Play"));
    releaseAt(centre(play));
    EXPECT_EQ(probe->levelCalls, 1);
    EXPECT_EQ(probe->lastLevel, 3);
    EXPECT_EQ(listened, 1);
    // Further frames without pointer events must not run the binding again.
    frame();
    frame();
    EXPECT_EQ(probe->levelCalls, 1) << "one click, one call";

    // Pressed on the button, released off it: no click.
    pressAt(centre(play));
    releaseAt({5, 700});
    EXPECT_EQ(probe->levelCalls, 1);

    // Made non-interactable while held: the release does nothing.
    pressAt(centre(play));
    // The state is looked at again on release, so being interactable at the moment of the press is
    // not enough.
    comp<Button>("HUD/Play")->interactable = false;
    releaseAt(centre(play));
    EXPECT_EQ(probe->levelCalls, 1);
}

TEST_F(UiFixture, ClickAsAPlayerChecksStateAndSaysWhy) {
    std::string why;
    // click() takes the button directly, without a pointer position, but still refuses one that a
    // player could not use and puts the reason in the string.
    EXPECT_FALSE(ui->click(*comp<Button>("HUD/Locked"), &why));
    EXPECT_NE(why.find("not interactable"), std::string::npos) << why;
    EXPECT_FALSE(ui->click(*comp<Button>("HUD/Hidden"), &why));
    EXPECT_NE(why.find("hidden"), std::string::npos) << why;
    EXPECT_EQ(probe->levelCalls, 0);

    // No frame is run before the click, so the check has to read the object's present state and
    // not the last overlay.
    world.findPath("HUD/Hidden")->setActive(true);
    EXPECT_TRUE(ui->click(*comp<Button>("HUD/Hidden"), &why));
    EXPECT_EQ(probe->lastLevel, 9);
    comp<Button>("HUD/Locked")->interactable = true;
    EXPECT_TRUE(ui->click(*comp<Button>("HUD/Locked")));
    EXPECT_EQ(probe->lastLevel, 7);
    EXPECT_EQ(probe->levelCalls, 2);
}

// The button's binding from the scene runs first and sets level 3. Of the four added here three
// fail, each with its own message in binding order, and the last one still runs.
TEST_F(UiFixture, BrokenBindingsAreReportedAndTheRestStillRun) {
    auto* b = comp<Button>("HUD/Play");
    // "three" cannot be read as an int, so LoadLevel is not called and lastLevel keeps its 3.
    b->onClick.push_back({world.findPath("Probe"), "UiProbe", "LoadLevel", "three"});
    b->onClick.push_back({world.findPath("Probe"), "UiProbe", "NoSuchOp", ""});
    b->onClick.push_back({nullptr, "", "Say", ""});
    // The component name is left blank, yet Say is still found on the target object.
    b->onClick.push_back({world.findPath("Probe"), "", "Say", "after"});
    std::vector<std::string> errors;
    // Failed bindings do not make the click itself fail. They are reported only through the error
    // list.
    ASSERT_TRUE(ui->click(*b, nullptr, &errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("takes an int, not \"three\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no operation NoSuchOp"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("no target"), std::string::npos) << errors[2];
    EXPECT_EQ(probe->lastLevel, 3);
    EXPECT_EQ(probe->said, "after");
}

TEST(BindingArgument, ReadsTextAsTheParameterKind) {
    Value v;
    // Spaces around a number are ignored.
    EXPECT_TRUE(bindingArgument(ParamKind::Int, " 12 ", v));
    EXPECT_EQ(std::get<int>(v), 12);
    // A fraction is refused for an int, not cut down to 1.
    EXPECT_FALSE(bindingArgument(ParamKind::Int, "1.5", v));
    EXPECT_TRUE(bindingArgument(ParamKind::Float, "0.25", v));
    EXPECT_FLOAT_EQ(std::get<float>(v), 0.25f);
    EXPECT_TRUE(bindingArgument(ParamKind::Bool, "true", v));
    EXPECT_TRUE(std::get<bool>(v));
    EXPECT_FALSE(bindingArgument(ParamKind::Bool, "yes", v));
    EXPECT_TRUE(bindingArgument(ParamKind::String, "Top 1", v));
    EXPECT_EQ(std::get<std::string>(v), "Top 1");
    // Empty text counts as 0 for an int, so a binding with a blank argument can still call an
    // operation that takes a number.
    EXPECT_TRUE(bindingArgument(ParamKind::Int, "", v));
    EXPECT_EQ(std::get<int>(v), 0);
}

// Each step removes or lowers the current winner and asks again at the same point, so the answer
// has to move to the next target beneath.
TEST_F(UiFixture, HitTestPicksTheTopMostTarget) {
    const ScreenRect stack = comp<UiRect>("HUD/Stack")->screenRect();
    Vec2 inStack{stack.x + 10, stack.y + 10};
    // Later sibling over earlier; the see-through Ghost above them takes no presses.
    EXPECT_EQ(ui->hitTest(world, inStack), world.findPath("HUD/Stack/Over"));
    clickAt(inStack);
    EXPECT_EQ(probe->said, "over");
    // A child over its parent.
    world.findPath("HUD/Stack/Over")->setActive(false);
    EXPECT_EQ(ui->hitTest(world, inStack), world.findPath("HUD/Stack/Under"));
    world.findPath("HUD/Stack/Under")->setActive(false);
    EXPECT_EQ(ui->hitTest(world, inStack), world.findPath("HUD/Stack"));
    // A canvas with a higher sort order covers one later in the hierarchy.
    EXPECT_EQ(ui->hitTest(world, {1270, 10}), world.findPath("Popup/Dialog"));
    // The new order counts at once, with no frame in between.
    comp<Canvas>("Popup")->sortOrder = -1;
    EXPECT_EQ(ui->hitTest(world, {1270, 10}), world.findPath("HUD/Corner"));
    // Nothing there.
    EXPECT_EQ(ui->hitTest(world, {640, 700}), nullptr);
}

TEST_F(UiFixture, OverlayDrawsCanvasesInSortOrderAndChildrenOverParents) {
    const auto& items = ui->overlay();
    // Returns the place in drawing order, where a higher index lies on top, or -1 if nothing
    // matches. Passing a colour narrows the match when position and size alone could fit more than
    // one rect.
    auto rectIndex = [&](const ScreenRect& r, const Color* colour) {
        for (size_t i = 0; i < items.size(); ++i)
            if (auto* o = std::get_if<OverlayRect>(&items[i]);
                o && o->x == r.x && o->y == r.y && o->w == r.width && o->h == r.height && (!colour || o->color == *colour))
                return static_cast<int>(i);
        return -1;
    };
    auto textIndex = [&](const std::string& text) {
        for (size_t i = 0; i < items.size(); ++i)
            if (auto* t = std::get_if<OverlayText>(&items[i]); t && t->text == text) return static_cast<int>(i);
        return -1;
    };
    const Color dialogColour = comp<Image>("Popup/Dialog")->color, white{1, 1, 1, 1};
    // Both indices must be found before they are compared, because a -1 for the corner would
    // satisfy the comparison for the wrong reason.
    int dialog = rectIndex(comp<UiRect>("Popup/Dialog")->screenRect(), &dialogColour);
    int corner = rectIndex(comp<UiRect>("HUD/Corner")->screenRect(), &white);
    ASSERT_GE(dialog, 0);
    ASSERT_GE(corner, 0);
    EXPECT_GT(dialog, corner) << "sort order 5 draws over 0, though the HUD comes later in the scene";

    int playImage = rectIndex(comp<UiRect>("HUD/Play")->screenRect(), nullptr);
    int playLabel = textIndex("Play");
    ASSERT_GE(playLabel, 0);
    EXPECT_GT(playLabel, playImage) << "a child draws over its parent";
    const auto& label = std::get<OverlayText>(items[playLabel]);
    EXPECT_FLOAT_EQ(label.fontPx, 24);
    EXPECT_EQ(label.align, TextAlign::MiddleCenter);

    // The rect is written out in numbers, and the last check of this test finds the button at the
    // same place once it is active.
    EXPECT_EQ(rectIndex({540, 530, 200, 60}, nullptr), -1) << "the hidden button is not drawn";
    // A non-interactable button's image is drawn in its disabled colour.
    const OverlayRect* locked = rectAt(items, comp<UiRect>("HUD/Locked")->screenRect());
    ASSERT_NE(locked, nullptr);
    EXPECT_FLOAT_EQ(locked->color.a, comp<Button>("HUD/Locked")->disabledColor.a);

    world.findPath("HUD/Hidden")->setActive(true);
    // items is a reference to the module's overlay, so rectIndex sees the rebuilt list without
    // fetching it again.
    frame();
    EXPECT_GE(rectIndex({540, 530, 200, 60}, nullptr), 0);
}

TEST_F(UiFixture, WorldTextsAreCollectedAtTheirObjects) {
    std::vector<Text3D> texts;
    ui->appendTexts3D(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "EXIT");
    EXPECT_EQ(texts[0].position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(texts[0].size, 0.8f);
    world.findPath("Sign")->setActive(false);
    frame();
    // appendTexts3D adds to the vector and leaves its contents alone, so the earlier entry has to
    // go before the list can be tested for being empty.
    texts.clear();
    ui->appendTexts3D(texts);
    EXPECT_TRUE(texts.empty());
}

// Runs without the fixture, so it registers the component types and sets the data folder itself
// before loading.
TEST(UiData, MissingTextureAndBadTypesStopTheScene) {
    registerUiComponents();
    World world;
    world.env().dataDir = UI_TEST_DATA;
    std::string file = ::testing::TempDir() + "/ui_bad.json";
    {
        // The inner block closes the stream, which writes the file out in full before the loader
        // opens it.
        std::ofstream out(file);
        // Each of the three children has one mistake: a texture that does not exist, a path in
        // place of a texture name, and a number where the binding argument should be text.
        out << R"({"format":1,"name":"Bad","objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
            {"name":"I","components":[{"type":"Image","texture":"nope"}]},
            {"name":"T","components":[{"type":"Image","texture":"../../etc/passwd"}]},
            {"name":"B","components":[{"type":"Button","onClick":[{"target":"C","operation":"X","argument":3}]}]}]}]})";
    }
    ErrorList errors;
    // Loading goes on past the first mistake, so one attempt reports all three.
    EXPECT_FALSE(SceneLoader::loadSceneFile(world, file, errors));
    std::string all = errors.joined();
    EXPECT_NE(all.find("no texture \"nope\""), std::string::npos) << all;
    EXPECT_NE(all.find("is not a texture name"), std::string::npos) << all;
    // The message gives the place in the JSON by key and index: argument of the first onClick
    // entry.
    EXPECT_NE(all.find("onClick/0/argument"), std::string::npos) << all;
}

}  // namespace
