// The input module in a running world, driven through the console as scripts drive it: what the
// "Joystick" pad and the engine's own buttons report, frame by frame, to a behaviour reading them.
#include "engine/core/Console.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/input/TouchPad.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// What a behaviour saw in one frame.
struct Seen {
    // In pad, level means held but not new, as worked out in PadRecorder. The engine value is
    // stored as the module gives it, so the tests compare it through held(), down and up instead
    // of as a whole.
    ButtonFrame pad, engine;
    float padAxis = 0, engineAxis = 0;
    bool key = false, keyDown = false, keyUp = false;
};

// Reads one button and one axis each frame, from the pad and from the module, as game code would.
class PadRecorder : public Behaviour {
public:
    // One button, axis and key are watched at a time. A test changes these before it records, and
    // the next frame picks them up.
    std::string button = "Fire1", axis = "Horizontal", key = "space";
    std::vector<Seen> frames;
    void frame() override {
        auto* pad = world().find("Joystick")->getComponent<TouchPad>();
        auto& in = input(world());
        Seen s;
        // getButton is also true in the frame of the press, so that frame is masked out of level.
        // A press gives {false, true, false} and the frame after it {true, false, false}, which
        // are kPressed and kHeld.
        s.pad = ButtonFrame{pad->getButton(button) && !pad->getButtonDown(button), pad->getButtonDown(button), pad->getButtonUp(button)};
        s.engine = in.virtualInput().buttonState(button);
        s.padAxis = pad->getAxis(axis);
        s.engineAxis = in.getAxis(axis);
        s.key = in.key(key), s.keyDown = in.keyDown(key), s.keyUp = in.keyUp(key);
        frames.push_back(s);
    }
};

// Each test gets a fresh world, module and console, so a button or axis left held at the end of
// one does not reach the next.
class InputWorld : public ::testing::Test {
protected:
    void SetUp() override {
        registerInputComponents();
        TypeRegistry::add<PadRecorder>("TestPadRecorder");
        module = world.addModule(std::make_unique<InputModule>(fs::path(IRONYARD_DATA_DIR) / "input" / "bindings.json"));
        module->addConsoleCommands(console);
        // Drops what the console prints, so that the expectations are all the test output shows.
        console.output = [](const std::string&) {};
        Object* joystick = world.createObject("Joystick");
        pad = joystick->addComponent<TouchPad>();
        recorder = world.createObject("Reader")->addComponent<PadRecorder>();
    }
    // Runs console lines as a script would, one frame of 1/60 s per frame asked for.
    void run(const std::vector<std::string>& lines) {
        // The line number keeps counting over several calls of run within a test.
        for (const auto& l : lines) console.queueLine(l, "test", ++lineNo);
        for (;;) {
            // The console works through its lines until it needs a frame. The loop then runs one
            // and reports it with frameRan, which lets the next pump go on. Without that report
            // the console could not count down its frames.
            console.pump();
            // A failed line ends the run just as an empty queue does. The status is not checked
            // here, so a test notices a failure through the frames or values it expects.
            if (console.status() != 0 || console.idle()) break;
            world.frame(1.0f / 60.0f);
            console.frameRan();
        }
    }
    // The frames recorded from now on.
    std::vector<Seen> record(const std::vector<std::string>& lines) {
        // Clearing first makes index 0 the first frame that these lines caused, whatever ran
        // before.
        recorder->frames.clear();
        run(lines);
        return recorder->frames;
    }
    Json eval(const std::string& expr) {
        Json out;
        std::string err;
        // A failure is recorded but does not stop the test, so the caller still receives a value
        // and compares it.
        EXPECT_TRUE(console.evaluate(expr, out, err)) << err;
        return out;
    }

    // Declared before the console, which is built on it, so it is created first and destroyed
    // last.
    World world;
    Console console{world};
    // These three are borrowed: the world holds the objects behind them.
    InputModule* module = nullptr;
    TouchPad* pad = nullptr;
    PadRecorder* recorder = nullptr;
    int lineNo = 0;
};

// {held-not-new, down, up} per frame; held() is level || down.
constexpr ButtonFrame kIdle{false, false, false};
constexpr ButtonFrame kPressed{false, true, false};
constexpr ButtonFrame kHeld{true, false, false};
constexpr ButtonFrame kReleased{false, false, true};

TEST_F(InputWorld, ButtonTapIsPressedInExactlyOneFrame) {
    // Lets the world run before the tap, so the tap does not fall into its first frame.
    run({"frames 2"});
    auto seen = record({"button tap Fire1", "frames 3"});
    // The tap line takes a frame of its own, so 1 + 3 frames are recorded.
    ASSERT_EQ(seen.size(), 4u);
    const ButtonFrame want[] = {kPressed, kReleased, kIdle, kIdle};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(seen[i].pad, want[i]);
        // The engine's frame is compared by held() because its level need not leave out the press
        // frame, as the pad's does here.
        EXPECT_EQ(seen[i].engine.held(), want[i].level || want[i].down);
        EXPECT_EQ(seen[i].engine.down, want[i].down);
        EXPECT_EQ(seen[i].engine.up, want[i].up);
    }
}

TEST_F(InputWorld, ButtonDownHoldsUntilUp) {
    recorder->button = "Jump";
    auto seen = record({"button down Jump", "frames 3", "button up Jump", "frames 2"});
    // Unlike a tap, the down and up lines take no frame of their own: 3 + 2 gives 5.
    ASSERT_EQ(seen.size(), 5u);
    const ButtonFrame want[] = {kPressed, kHeld, kHeld, kReleased, kIdle};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(seen[i].pad, want[i]);
        EXPECT_EQ(seen[i].engine.down, want[i].down);
    }
    run({"button down Jump", "frames 1"});
    EXPECT_EQ(eval("input.button Jump"), true);
    // Evaluating runs no frame, so the answer describes the last one that ran. The press stays new
    // until another frame has gone by.
    EXPECT_EQ(eval("input.buttonDown Jump"), true);
    run({"frames 1"});
    EXPECT_EQ(eval("input.buttonDown Jump"), false);
    EXPECT_EQ(eval("input.button Jump"), true);
}

TEST_F(InputWorld, SpaceIsThePadsJumpAndTapsForOneFrame) {
    // The recorder's key is space by default, so the same recording shows the raw key next to the
    // pad button it drives.
    recorder->button = "Jump";
    auto seen = record({"key tap space", "frames 2"});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].pad, kPressed);
    EXPECT_TRUE(seen[0].key && seen[0].keyDown && !seen[0].keyUp);
    EXPECT_EQ(seen[1].pad, kReleased);
    EXPECT_TRUE(!seen[1].key && !seen[1].keyDown && seen[1].keyUp);
    EXPECT_EQ(seen[2].pad, kIdle);
    EXPECT_FALSE(seen[2].key || seen[2].keyUp);
}

TEST_F(InputWorld, AxisHoldsItsValueFromTheNextFrameUntilSetBack) {
    struct Case {
        const char* axis;
        const char* value;
        float expect;
    };
    // The last case asks for 3 and must read 1, the end of the range.
    const Case cases[] = {{"Horizontal", "0.5", 0.5f}, {"Vertical", "-1", -1}, {"Mouse X", "0.25", 0.25f}, {"Horizontal", "3", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        recorder->axis = c.axis;
        // Two frames at the value and one after setting it back make the three entries. Going back
        // to 0 also keeps one case from leaking into the next, as Horizontal is used twice.
        auto seen = record({std::string("axis ") + c.axis + " " + c.value, "frames 2", std::string("axis ") + c.axis + " 0", "frames 1"});
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_FLOAT_EQ(seen[0].padAxis, c.expect);
        EXPECT_FLOAT_EQ(seen[1].padAxis, c.expect);
        EXPECT_FLOAT_EQ(seen[0].engineAxis, c.expect);
        EXPECT_FLOAT_EQ(seen[2].padAxis, 0);
        EXPECT_FLOAT_EQ(seen[2].engineAxis, 0);
    }
    run({"axis Horizontal 0.75", "frames 1"});
    EXPECT_FLOAT_EQ(eval("input.axis Horizontal").get<float>(), 0.75f);
}

TEST_F(InputWorld, AttackZoneStopsReportingItsButtonWhenTold) {
    // The call and button lines take no frame, so the zone is already muted in the first recorded
    // frame.
    auto seen = record({"call Joystick:TouchPad.SetAttackReporting false", "button down Fire1", "frames 3"});
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.pad, kIdle) << "the muted attack zone keeps Fire1 quiet";
        EXPECT_TRUE(s.engine.held()) << "the engine's own Fire1 is no touch zone";
    }
    // The engine's own Fire1 is held at this point, so the console query follows the pad here.
    EXPECT_EQ(eval("input.button Fire1"), false);
    run({"button up Fire1", "frames 1"});

    // A finger on the attack zone is silent too while it is muted, and presses once it reports again.
    const TouchZone* attack = pad->zone(TouchControls::kAttackZone);
    ASSERT_NE(attack, nullptr);
    // Zone rects are fractions of the screen and touches are in pixels. A zone with x 0.5 and
    // width 0.5, for example, has its centre at 0.75 of the screen width.
    const Vec2 centre{(attack->rect.x + attack->rect.w / 2) * world.env().screenWidth, (attack->rect.y + attack->rect.h / 2) * world.env().screenHeight};
    module->state().injectTouch(7, centre, TouchPhase::Began);
    seen = record({"frames 2"});
    EXPECT_FALSE(seen[0].pad.held() || seen[1].pad.held());
    // A finger switches to touch mode even when the zone under it reports nothing.
    EXPECT_TRUE(world.env().touchScreen);
    // Finger 7 is lifted and gone before reporting comes back, so the press seen later belongs to
    // finger 8 alone.
    module->state().injectTouch(7, centre, TouchPhase::Ended);
    run({"frames 2", "call Joystick:TouchPad.SetAttackReporting true", "frames 1"});
    module->state().injectTouch(8, centre, TouchPhase::Began);
    seen = record({"frames 2"});
    EXPECT_EQ(seen[0].pad, kPressed);
    EXPECT_EQ(seen[1].pad, kHeld);
}

TEST_F(InputWorld, TouchScreenModeFollowsTheLastDeviceUsed) {
    // Each desktop device in turn takes the screen back from the fingers; a still desktop keeps it.
    struct Case {
        const char* what;
        std::function<void(InputState&)> use;
    };
    const Vec2 centre{world.env().screenWidth * 0.5f, world.env().screenHeight * 0.5f};
    std::int64_t finger = 20;
    // Every round puts a finger down, lifts it, checks that touch mode outlasts the lift, and then
    // uses one desktop device. The devices are driven through the state directly.
    for (const Case& c : {Case{"a key", [](InputState& s) { s.injectKey("a", true); }},
                          Case{"a mouse move", [](InputState& s) { s.injectMouseMotion({4, 0}); }},
                          Case{"a click", [](InputState& s) { s.injectMouseButton(MouseButton::Left, true); }},
                          Case{"the wheel", [](InputState& s) { s.injectScroll(1); }},
                          Case{"a pad button", [](InputState& s) { s.injectGamepadButton(SDL_CONTROLLER_BUTTON_A, true); }},
                          Case{"a pad stick", [](InputState& s) { s.injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f); }}}) {
        // A new id each round keeps a finger from being taken for the one before it.
        module->state().injectTouch(++finger, centre, TouchPhase::Began);
        run({"frames 1"});
        module->state().injectTouch(finger, centre, TouchPhase::Ended);
        // Several frames pass with no finger and no desktop input, to show that touch mode does
        // not end by itself.
        run({"frames 3"});
        EXPECT_TRUE(world.env().touchScreen) << "lifting the finger is no reason to hide the controls (" << c.what << ")";
        c.use(module->state());
        run({"frames 1"});
        EXPECT_FALSE(world.env().touchScreen) << c.what;
        // Let go again, so the next case starts from a quiet desktop.
        module->state().injectKey("a", false);
        module->state().injectMouseButton(MouseButton::Left, false);
        module->state().injectGamepadButton(SDL_CONTROLLER_BUTTON_A, false);
        module->state().injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        // The releases run through before the next finger lands, so they cannot count as desktop
        // use in the next round.
        run({"frames 2"});
    }
    // A stick resting just off centre is no hand on the pad.
    module->state().injectTouch(++finger, centre, TouchPhase::Began);
    run({"frames 1"});
    // The same axis at 0.9 took the screen back above, so the limit must lie somewhere between 0.1
    // and 0.9.
    module->state().injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f);
    run({"frames 2"});
    EXPECT_TRUE(world.env().touchScreen);
    module->state().injectTouch(finger, centre, TouchPhase::Ended);
    module->state().injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
}

TEST_F(InputWorld, HiddenZoneIsSilentUntilShownAgain) {
    recorder->button = "Jump";
    // The button goes down while zone 4 is already hidden and is never released, so the line that
    // shows the zone again needs no new press.
    auto seen = record({"call Joystick:TouchPad.HideZone 4", "button down Jump", "frames 2"});
    EXPECT_FALSE(seen[0].pad.held() || seen[1].pad.held());
    EXPECT_FALSE(pad->zone(4)->visible);
    seen = record({"call Joystick:TouchPad.ShowZone 4", "frames 1"});
    // Only held() is checked, which leaves open whether the returning button counts as new in that
    // frame.
    EXPECT_TRUE(seen[0].pad.held());
    EXPECT_TRUE(pad->zone(4)->visible);
    EXPECT_TRUE(pad->setZoneImages(1, "BatPressed", "BatReleased"));
    EXPECT_EQ(pad->zone(1)->pressedImage, "BatPressed");
    // A zone number that does not exist gives false.
    EXPECT_FALSE(pad->showZone(99));
}

TEST_F(InputWorld, PointerAndScreenSizeFollowTheFrame) {
    // The size is changed in the world's environment, and one frame later the input state must
    // report the same size.
    world.env().screenWidth = 800;
    world.env().screenHeight = 600;
    run({"pointer 120 340", "frames 1"});
    EXPECT_EQ(module->state().screenSize(), (Vec2{800, 600}));
    EXPECT_EQ(module->pointerPosition(), (Vec2{120, 340}));
    EXPECT_EQ(eval("input.pointer"), Json::array({120.0, 340.0}));
}

TEST_F(InputWorld, DisabledPadLeavesTheFrameAndDropsWhatWasInjected) {
    recorder->button = "Change";
    run({"button down Change", "frames 1"});
    ASSERT_TRUE(pad->getButton("Change"));
    pad->setEnabled(false);
    // The pad leaves the list as soon as it is disabled, with no frame in between.
    EXPECT_TRUE(module->pads().empty());
    // The release arrives while the pad is off. Once back on, the pad must not go on holding the
    // press from before.
    run({"button up Change", "frames 1"});
    pad->setEnabled(true);
    run({"frames 1"});
    EXPECT_FALSE(pad->getButton("Change"));
}

TEST_F(InputWorld, UnknownNamesAndBadArgumentsAreErrorsNamingTheLine) {
    // Each pair is a console line and a piece of the message it must produce.
    const char* bad[][2] = {
        {"key down spacee", "unknown key"},
        {"key tap", "key needs"},
        {"button down Fire9", "unknown button \"Fire9\""},
        {"button press Fire1", "button needs"},
        {"axis Sideways 1", "unknown axis \"Sideways\""},
        {"axis Horizontal lots", "axis needs"},
        {"pointer 10", "pointer needs"},
    };
    for (auto& [line, message] : bad) {
        SCOPED_TRACE(line);
        // A new console per case keeps the failed status of one line from stopping the next.
        // Commands belong to a console, so they are added again.
        Console fresh(world);
        module->addConsoleCommands(fresh);
        std::vector<std::string> printed;
        fresh.output = [&](const std::string& s) { printed.push_back(s); };
        fresh.queueLine("frames 1", "bad.console", 1);
        fresh.queueLine(line, "bad.console", 2);
        fresh.pump();
        world.frame(1.0f / 60.0f);
        fresh.frameRan();
        fresh.pump();
        EXPECT_EQ(fresh.status(), 2);
        ASSERT_FALSE(printed.empty());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(printed.back().rfind("bad.console:2: ", 0), 0u) << printed.back();
        EXPECT_NE(printed.back().find(message), std::string::npos) << printed.back();
    }
}

TEST_F(InputWorld, ZonesFromSceneDataTakeFingersWhereTheDataPutsThem) {
    // One button on the right half of the lower half, one stick on the left of it.
    fs::path file = fs::temp_directory_path() / "input_module_custom_pad.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(file) << R"({"format": 1, "name": "Pads", "objects": [{"name": "SmallPad", "components": [{"type": "TouchPad", "zones": [
        {"name": "Fire", "kind": "Button", "rect": [0.5, 0.5, 0.5, 0.5], "button": "Fire1"},
        {"name": "Stick", "kind": "Stick", "rect": [0, 0.5, 0.5, 0.5]}]}]}]})";
    ErrorList errors;
    ASSERT_TRUE(SceneLoader::loadSceneFile(world, file.string(), errors)) << errors.joined();
    fs::remove(file);
    auto* small = world.find("SmallPad")->getComponent<TouchPad>();
    ASSERT_EQ(small->zoneCount(), 2);
    EXPECT_EQ(small->zone(1)->kind, TouchZoneKind::Stick);

    // Taken as floats so that fractions of the screen can be turned into pixels and the stick's
    // travel worked out without integer division.
    const float w = static_cast<float>(world.env().screenWidth), h = static_cast<float>(world.env().screenHeight);
    struct Case {
        Vec2 at;  // fraction of the screen
        bool fire;
        float horizontal;
    };
    // The stick's centre is (0.25, 0.75); its travel is half the zone's height.
    const Case cases[] = {{{0.9f, 0.9f}, true, 0}, {{0.6f, 0.1f}, false, 0}, {{0.25f + 0.125f * h / w, 0.75f}, false, 0.5f}};
    std::int64_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        module->state().injectTouch(id, Vec2{c.at.x * w, c.at.y * h}, TouchPhase::Began);
        run({"frames 1"});
        EXPECT_EQ(small->getButtonDown("Fire1"), c.fire);
        // The stick measures from its zone's centre and not from where the finger landed, so a
        // touch that begins off centre gives a value at once. On an 800 by 600 screen the travel
        // is 150 pixels and the finger lands 75 to the right, giving 0.5. The second case lies
        // above both zones and moves nothing.
        EXPECT_NEAR(small->getAxis("Horizontal"), c.horizontal, 1e-4);
        // The lift uses the same id as the press, and only then does the id move on for the next
        // case.
        module->state().injectTouch(id++, Vec2{c.at.x * w, c.at.y * h}, TouchPhase::Ended);
        run({"frames 2"});
    }
}

}  // namespace
