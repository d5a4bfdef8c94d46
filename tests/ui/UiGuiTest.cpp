// The immediate-mode GUI: a button reports its click once; presses come from the pointer or gui.click.
#include "UiFixture.h"

#include "engine/core/Console.h"

using namespace engine;
using namespace uitest;

namespace {

TEST(Gui, ButtonIsTrueOnlyInTheFrameOfTheClick) {
    // One Gui serves all the passes, because a click spans frames: it has to remember that the
    // press began on this button.
    Gui g;
    const ScreenRect r{0, 0, 100, 50};
    // The PointerFrame values are the position, went down this frame, went up this frame, and is
    // down now.
    auto pass = [&](PointerFrame p) {
        g.beginPass(1280, 720, p);
        bool clicked = g.button(r, "Abort");
        g.endPass();
        return clicked;
    };
    EXPECT_FALSE(pass({{10, 10}, true, false, true}));    // down
    EXPECT_FALSE(pass({{12, 10}, false, false, true}));   // held
    EXPECT_TRUE(pass({{12, 10}, false, true, false}));    // released inside
    EXPECT_FALSE(pass({{12, 10}, false, false, false}));  // and never again
    EXPECT_FALSE(pass({{12, 10}, false, true, false}));   // a release without a press here
    // Pressed inside, released outside.
    EXPECT_FALSE(pass({{10, 10}, true, false, true}));
    // This release must also clear the remembered press, or a later release over the button could
    // count as a click.
    EXPECT_FALSE(pass({{300, 300}, false, true, false}));
    // Pressed outside, released inside.
    EXPECT_FALSE(pass({{300, 300}, true, false, true}));
    EXPECT_FALSE(pass({{10, 10}, false, true, false}));
    // A tap within one frame.
    EXPECT_TRUE(pass({{10, 10}, true, true, true}));
}

TEST(Gui, RecordsLabelsBoxesAndButtonsWithTheSkin) {
    Gui g;
    g.beginPass(800, 600, {});
    GuiSkin skin;
    skin.fontSize = 40;
    skin.textColor = {1, 1, 0, 1};
    g.setSkin(skin);
    g.label({0, 540, 800, 60}, "Click on a wire\nto cut it.");
    g.box({10, 10, 200, 100}, "Locked");
    g.button({0, 0, 100, 50}, "Abort");
    g.endPass();
    const auto& items = g.items();
    ASSERT_EQ(items.size(), 5u);  // label; box rect + text; button rect + text
    // std::get throws when an item holds the other type, so these lines check the drawing order as
    // well as the contents.
    auto& label = std::get<OverlayText>(items[0]);
    EXPECT_EQ(label.text, "Click on a wire\nto cut it.");
    EXPECT_FLOAT_EQ(label.fontPx, 40);
    EXPECT_EQ(label.color, (Color{1, 1, 0, 1}));
    EXPECT_FLOAT_EQ(label.y, 540);
    EXPECT_EQ(std::get<OverlayRect>(items[1]).color, skin.boxColor);
    EXPECT_EQ(std::get<OverlayText>(items[2]).align, TextAlign::UpperCenter);
    EXPECT_EQ(std::get<OverlayText>(items[4]).align, TextAlign::MiddleCenter);
    EXPECT_EQ(g.buttonCaptions(), (std::vector<std::string>{"Abort"}));
    Vec2 one = g.measure("Moves left: ", 20), two = g.measure("Moves left: \n10", 20);
    EXPECT_GT(one.x, 0);
    EXPECT_NEAR(two.y, 2 * one.y, 0.5);
}

TEST_F(UiFixture, BehavioursDrawInTheGuiPassAndGetOneClick) {
    probe->drawGui = true;
    frame();
    // The text must be found at y 660 with size 40 in the same item; finding the word alone is not
    // enough.
    bool hint = false;
    for (const auto& i : ui->overlay())
        if (auto* t = std::get_if<OverlayText>(&i); t && t->text == "Hint") hint = t->y == 720 - 60 && t->fontPx == 40;
    EXPECT_TRUE(hint);

    clickAt({20, 20});
    EXPECT_EQ(probe->guiClicks, 1);
    frame();
    EXPECT_EQ(probe->guiClicks, 1);

    // Presses the button by its caption, with no pointer position. Two frames run before the count
    // is read, which leaves room for a click that takes more than one pass.
    ui->clickGui("Abort");
    frame();
    frame();
    EXPECT_EQ(probe->guiClicks, 2);

    // A switched-off behaviour draws nothing and gets nothing.
    probe->setEnabled(false);
    frame();
    // The overlay must be rebuilt each frame, or the hint from the earlier frames would still be
    // in it.
    for (const auto& i : ui->overlay()) {
        if (auto* t = std::get_if<OverlayText>(&i)) {
            EXPECT_NE(t->text, "Hint");
        }
    }
}

TEST_F(UiFixture, ConsoleClickTextAndGuiClick) {
    Console console(world);
    std::vector<std::string> out;
    console.output = [&](const std::string& s) { out.push_back(s); };
    ui->addConsoleCommands(console);
    probe->drawGui = true;
    frame();
    // Queues the lines numbered from 1, then alternates console and world: pump runs what it can,
    // and if the script has neither failed nor finished, one frame passes and frameRan tells the
    // console so. The limit of 100 rounds keeps a command that waits for something that does not
    // come from hanging the test.
    auto run = [&](std::vector<std::string> lines) {
        int n = 0;
        for (auto& l : lines) console.queueLine(l, "t.console", ++n);
        for (int guard = 0; guard < 100; ++guard) {
            console.pump();
            if (console.status() != 0 || console.idle()) break;
            frame();
            console.frameRan();
        }
        return console.status();
    };
    // The order matters: the click has to reach the probe before the next line reads lastLevel.
    // Status 0 means that no line failed.
    EXPECT_EQ(run({"click HUD/Play", "expect Probe:UiProbe.lastLevel == 3", "expect text HUD/Play/Label == \"Play\"",
                   "gui.click \"Abort\""}),
              0)
        << (out.empty() ? "" : out.back());
    EXPECT_EQ(probe->guiClicks, 1);
    EXPECT_EQ(run({"click HUD/Locked"}), 2);
    EXPECT_NE(out.back().find("t.console:1: cannot click: the button \"HUD/Locked\" is not interactable"), std::string::npos) << out.back();
}

TEST_F(UiFixture, ConsoleNamesWhatIsWrong) {
    Console console(world);
    std::vector<std::string> out;
    console.output = [&](const std::string& s) { out.push_back(s); };
    ui->addConsoleCommands(console);
    // Only the first entry spells out std::pair; the list's element type is deduced from it.
    for (auto [line, message] : {std::pair{"click Probe", "is not a button"}, {"click HUD/Hidden", "hidden"},
                                 {"gui.click \"Nope\"", "no GUI button \"Nope\""}, {"print text Probe", "has no Text"}}) {
        // A single pump with no frame is enough, as each of these lines must fail at once. The 4
        // is an arbitrary line number that has to come back in the message, and the shared console
        // must go on to the next line after an error.
        console.queueLine(line, "t.console", 4);
        console.pump();
        ASSERT_FALSE(out.empty());
        EXPECT_NE(out.back().find(std::string("t.console:4: ")), std::string::npos) << out.back();
        EXPECT_NE(out.back().find(message), std::string::npos) << out.back();
    }
}

}  // namespace
