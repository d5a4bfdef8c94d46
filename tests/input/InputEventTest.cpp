// Input kept as InputEvents and handed back: a second world fed only the events the first one's
// listener heard, between the same frames, reads the same input in every frame as the first did,
// whether it came from window events, the console's injections or taps letting go.
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/input/TouchPad.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;
using namespace input_test;

namespace {

// Everything a behaviour can read of the input in one frame, as one line of text.
class InputReader : public Behaviour {
public:
    // Entry f is what the reader saw in world frame f, so two runs can be compared entry by entry.
    std::vector<std::string> frames;
    void frame() override {
        auto& in = input(world());
        auto& st = in.state();
        // The result of find is used unchecked, so a world with this reader must also hold an
        // object named Joystick that carries a TouchPad, as Rig sets up.
        auto* pad = world().find("Joystick")->getComponent<TouchPad>();
        std::ostringstream s;
        // The flags print as 0 or 1 in the order held, down, up. A w that went down this frame
        // therefore reads w110, and w100 in the next frame if it stays down.
        for (const char* k : {"w", "space", "escape"}) s << k << in.key(k) << in.keyDown(k) << in.keyUp(k) << ' ';
        // Four digits per button: the module's held, down and up, then whether the pad holds it,
        // so a difference between the two sides shows as well.
        for (const char* b : {"Fire1", "Jump", "Fire2"}) s << b << in.getButton(b) << in.getButtonDown(b) << in.getButtonUp(b) << pad->getButton(b) << ' ';
        for (const char* a : {"Horizontal", "Vertical", "Mouse X"}) s << a << '=' << in.getAxis(a) << '/' << pad->getAxis(a) << ' ';
        s << "ptr" << st.pointerPosition().x << ',' << st.pointerPosition().y << " d" << st.mouseDelta().x << ',' << st.mouseDelta().y
          << " wheel" << st.scrollDelta() << " lmb" << st.mouseButton(MouseButton::Left) << st.mouseButtonDown(MouseButton::Left)
          << " rmb" << st.mouseButton(MouseButton::Right) << " padA" << st.gamepadButton(SDL_CONTROLLER_BUTTON_A)
          << st.gamepadButtonDown(SDL_CONTROLLER_BUTTON_A) << " lx" << st.gamepadAxis(SDL_CONTROLLER_AXIS_LEFTX) << " pads"
          << st.gamepadCount() << " desk" << st.desktopInputUsed();
        // Nothing is added while no finger is down, so a finger that one run keeps and the other
        // has dropped makes the lines differ.
        for (const Touch& t : st.touches())
            s << " touch" << t.id << '@' << t.position.x << ',' << t.position.y << ':' << static_cast<int>(t.phase);
        frames.push_back(s.str());
    }
};

// The live run and the replay each get their own Rig, built the same way, so that input is the one
// thing that can differ between them. The raw pointers are borrowed from the world and are good
// only as long as it lives.
struct Rig {
    World world;
    InputModule* module = nullptr;
    InputReader* reader = nullptr;
    Rig() {
        // This runs once per Rig, twice in the first test, so registering the same types again has
        // to be harmless.
        registerInputComponents();
        TypeRegistry::add<InputReader>("TestInputReader");
        module = world.addModule(std::make_unique<InputModule>(fs::path(IRONYARD_DATA_DIR) / "input" / "bindings.json"));
        world.createObject("Joystick")->addComponent<TouchPad>();
        reader = world.createObject("Reader")->addComponent<InputReader>();
    }
};

using Step = std::function<void(InputModule&)>;

// The error is taken by reference and read in the body. By then the call that fills it has
// finished, whatever order the two arguments were evaluated in.
void ok(bool result, const std::string& error) { EXPECT_TRUE(result) << error; }

TEST(InputEvents, HandedBackBetweenTheSameFramesTheyReadTheSame) {
    // One entry per frame: what arrives before it.
    const std::vector<Step> frames = {
        [](InputModule& m) { m.feed(keyEvent(SDL_SCANCODE_W, true)); },
        [](InputModule& m) { m.feed(keyEvent(SDL_SCANCODE_W, true, true)); },  // a key repeat changes nothing
        [](InputModule& m) {
            // Several events reach one frame, so the replay must keep both their order and their
            // sum.
            m.feed(motionEvent(300, 200, 5, -3));
            m.feed(motionEvent(310, 190, 10, -10));
            m.feed(mouseButtonEvent(SDL_BUTTON_LEFT, true, 311, 191));
        },
        [](InputModule& m) {
            m.feed(mouseButtonEvent(SDL_BUTTON_LEFT, false, 312, 192));
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            // Only the precise amount is set and the whole-step field stays zero, so the scroll in
            // this frame comes from the fraction.
            wheel.wheel.preciseY = 1.5f;
            m.feed(wheel);
        },
        [](InputModule& m) {
            // Positions are fractions of the window. The ids tie the later motion to finger 7 and
            // the later lift to finger 8.
            m.feed(fingerEvent(SDL_FINGERDOWN, 7, 0.1f, 0.8f));  // on the stick
            m.feed(fingerEvent(SDL_FINGERDOWN, 8, 0.9f, 0.75f)); // on the attack button
        },
        [](InputModule& m) { m.feed(fingerEvent(SDL_FINGERMOTION, 7, 0.2f, 0.7f)); },
        [](InputModule& m) { m.feed(fingerEvent(SDL_FINGERUP, 8, 0.9f, 0.75f)); },
        [](InputModule& m) {
            std::string err;
            // No step sends a release for these taps. The module lets go of them itself, and that
            // must reach the listener too.
            ok(m.tapKey("space", err), err);
            ok(m.tapButton("Jump", err), err);
        },
        [](InputModule& m) {
            std::string err;
            ok(m.setAxis("Horizontal", 0.5f, err), err);
            m.setPointer({640, 360});
            // These two calls go to the state rather than through the module, yet the module's
            // listener has to hear them, or the replay would miss the pad input.
            m.state().injectGamepadButton(SDL_CONTROLLER_BUTTON_A, true);
            m.state().injectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.8f);
        },
        [](InputModule& m) {
            std::string err;
            ok(m.setButton("Fire2", true, err), err);
            m.state().injectGamepadButton(SDL_CONTROLLER_BUTTON_A, false);
        },
        [](InputModule& m) {
            // Finger 7 has been down since step 4 and no step lifts it, so losing focus is what
            // ends it.
            SDL_Event focus{};
            focus.type = SDL_WINDOWEVENT;
            focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            m.feed(focus);  // everything held lets go, fingers too
        },
        [](InputModule& m) {
            std::string err;
            ok(m.setButton("Fire2", false, err), err);
            ok(m.setAxis("Horizontal", 0, err), err);
            // Escape is never released, so the empty step after this one reads a key that is held
            // but no longer new.
            m.feed(keyEvent(SDL_SCANCODE_ESCAPE, true));
        },
        [](InputModule&) {},
    };

    Rig live;
    // As a recording keeps them: what was heard since the previous frame began, taps letting go
    // inside a frame included, belongs to the next frame.
    std::vector<std::vector<InputEvent>> heard;
    std::vector<InputEvent> pending;
    live.module->setListener([&](const InputEvent& e) { pending.push_back(e); });
    for (const Step& step : frames) {
        step(*live.module);
        // A moved-from vector has no promised content, hence the clear. Both come before the world
        // frame, so a tap released inside frame f lands in the list for frame f + 1.
        heard.push_back(std::move(pending));
        pending.clear();
        live.world.frame(1.0f / 60.0f);
    }

    Rig replay;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Events go in before the frame, matching the order of step and frame in the live run.
        // Whatever was heard during the very last live frame stays unused, as no frame follows to
        // read it.
        for (const InputEvent& e : heard[f]) replay.module->apply(e);
        replay.world.frame(1.0f / 60.0f);
    }
    // Fatal on a mismatch, because the loop below indexes both lists.
    ASSERT_EQ(replay.reader->frames.size(), live.reader->frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) EXPECT_EQ(replay.reader->frames[f], live.reader->frames[f]) << "frame " << f;
    // The run really pressed things, so the comparison saw something.
    EXPECT_NE(live.reader->frames[0].find("w110"), std::string::npos) << live.reader->frames[0];
    EXPECT_NE(live.reader->frames[4].find("touch7"), std::string::npos) << live.reader->frames[4];
}

TEST(InputEvents, APadPluggedInWhenRecordedNeedsNoDeviceToReplay) {
    Rig rig;
    // Id 5 names no SDL device. It only links the button, axis and removal events to this pad.
    rig.module->apply({.type = InputEvent::Type::PadAdded, .id = 5});
    rig.module->apply({.type = InputEvent::Type::PadButton, .code = SDL_CONTROLLER_BUTTON_B, .id = 5, .down = true});
    // The value is deliberately out of range: 3 must be read back as 1.
    rig.module->apply({.type = InputEvent::Type::PadAxis, .code = SDL_CONTROLLER_AXIS_LEFTY, .id = 5, .x = 3.0f});
    rig.world.frame(1.0f / 60.0f);
    auto& st = rig.module->state();
    EXPECT_EQ(st.gamepadCount(), 1);
    EXPECT_TRUE(st.gamepadButtonDown(SDL_CONTROLLER_BUTTON_B));
    EXPECT_FLOAT_EQ(st.gamepadAxis(SDL_CONTROLLER_AXIS_LEFTY), 1.0f) << "kept inside -1..1";
    // No button event is sent for the release, so the button-up checked below can only come from
    // the removal.
    rig.module->apply({.type = InputEvent::Type::PadRemoved, .id = 5});
    rig.world.frame(1.0f / 60.0f);
    EXPECT_EQ(st.gamepadCount(), 0);
    EXPECT_TRUE(st.gamepadButtonUp(SDL_CONTROLLER_BUTTON_B)) << "a pad that goes lets go of its buttons";
}

}  // namespace
