// Pressed-this-frame, held and released must land on exactly the right frames for every kind of
// button the game reads: raw keys, mouse and pad buttons, the back key, virtual buttons and the
// touch controls' buttons, whatever feeds them.
#include "TestFrames.h"
#include "engine/input/InputState.h"
#include "engine/input/TouchControls.h"
#include "engine/input/VirtualInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using input_test::keyEvent;

// One frame of a sequence: the presses ('P') and releases ('R') that arrive before it, in order,
// and what the button must read in it: "D" pressed this frame, "H" held, "U" released, "-" not.
struct Step {
    std::string ops;
    std::string expect;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    bool singleSourceOnly = false;  // edge cases only a single physical button reports
};

const std::vector<Sequence> kSequences = {
    {"press hold release", {{"P", "DH-"}, {"", "-H-"}, {"", "-H-"}, {"R", "--U"}, {"", "---"}}},
    {"tap inside one frame", {{"PR", "DHU"}, {"", "---"}}},
    {"taps in two frames running", {{"PR", "DHU"}, {"PR", "DHU"}, {"", "---"}}},
    {"second press while held is no new press", {{"P", "DH-"}, {"P", "-H-"}, {"R", "--U"}}},
    {"release without a press", {{"R", "---"}, {"", "---"}}},
    {"press then release next frame", {{"P", "DH-"}, {"R", "--U"}, {"P", "DH-"}}},
    {"release and press again inside a held frame", {{"P", "DH-"}, {"RP", "DHU"}, {"", "-H-"}}, true},
    {"press release press inside one frame", {{"PRP", "DHU"}, {"R", "--U"}}, true},
};

std::string readout(bool down, bool held, bool up) {
    return std::string(down ? "D" : "-") + (held ? "H" : "-") + (up ? "U" : "-");
}

// A way to press a button and read it back, with the frame loop it needs.
struct Channel {
    const char* name;
    bool combined;  // several sources fold into it
    std::function<void(bool)> set;
    std::function<void()> frame;
    std::function<std::string()> read;
    std::function<std::string()> readStep;  // as a physics step reads it
};

struct Rig {
    InputState input;
    VirtualInput virt;
    TouchControls touch;
    void frame() {
        input.beginFrame();
        virt.update(input);
        touch.update(input, virt, {1280, 720});
    }
    void stepRan() {
        input.clearStepEdges();
        virt.clearStepEdges();
        touch.clearStepEdges();
    }
};

constexpr EdgeView S = EdgeView::Step;

std::vector<Channel> channels(Rig& r) {
    auto frame = [&r] { r.frame(); };
    return {
        {"key through SDL events", false, [&r](bool d) { r.input.handleEvent(keyEvent(SDL_SCANCODE_SPACE, d)); }, frame,
         [&r] { return readout(r.input.keyDown("space"), r.input.key("Space"), r.input.keyUp("space")); },
         [&r] { return readout(r.input.keyDown("space", S), r.input.key("Space", S), r.input.keyUp("space", S)); }},
        {"mouse button", false, [&r](bool d) { r.input.injectMouseButton(MouseButton::Right, d); }, frame,
         [&r] {
             return readout(r.input.mouseButtonDown(MouseButton::Right), r.input.mouseButton(MouseButton::Right),
                            r.input.mouseButtonUp(MouseButton::Right));
         },
         [&r] {
             const ButtonFrame f = r.input.mouseButtonState(MouseButton::Right, S);
             return readout(f.down, f.held(), f.up);
         }},
        {"platform back key", false, [&r](bool d) { r.input.handleEvent(keyEvent(SDL_SCANCODE_AC_BACK, d)); }, frame,
         [&r] { return readout(r.input.backKeyDown(), r.input.backKey(), r.input.backKeyUp()); },
         [&r] {
             const ButtonFrame f = r.input.keyState(SDL_SCANCODE_AC_BACK, S);
             return readout(f.down, f.held(), f.up);
         }},
        {"pad button", false, [&r](bool d) { r.input.injectGamepadButton(SDL_CONTROLLER_BUTTON_B, d); }, frame,
         [&r] {
             return readout(r.input.gamepadButtonDown(SDL_CONTROLLER_BUTTON_B),
                            r.input.gamepadButton(SDL_CONTROLLER_BUTTON_B),
                            r.input.gamepadButtonUp(SDL_CONTROLLER_BUTTON_B));
         },
         [&r] {
             const ButtonFrame f = r.input.gamepadButtonState(SDL_CONTROLLER_BUTTON_B, S);
             return readout(f.down, f.held(), f.up);
         }},
        {"virtual Jump from the space key", true, [&r](bool d) { r.input.injectKey(SDL_SCANCODE_SPACE, d); }, frame,
         [&r] { return readout(r.virt.getButtonDown("Jump"), r.virt.getButton("Jump"), r.virt.getButtonUp("Jump")); },
         [&r] { return readout(r.virt.getButtonDown("Jump", S), r.virt.getButton("Jump", S), r.virt.getButtonUp("Jump", S)); }},
        {"virtual Fire3 injected", true, [&r](bool d) { r.virt.setButton("Fire3", d); }, frame,
         [&r] { return readout(r.virt.getButtonDown("Fire3"), r.virt.getButton("Fire3"), r.virt.getButtonUp("Fire3")); },
         [&r] { return readout(r.virt.getButtonDown("Fire3", S), r.virt.getButton("Fire3", S), r.virt.getButtonUp("Fire3", S)); }},
        {"touch controls Fire1 injected", true,
         [&r](bool d) { d ? r.touch.pressButton("Fire1") : r.touch.releaseButton("Fire1"); }, frame,
         [&r] { return readout(r.touch.getButtonDown("Fire1"), r.touch.getButton("Fire1"), r.touch.getButtonUp("Fire1")); },
         [&r] { return readout(r.touch.getButtonDown("Fire1", S), r.touch.getButton("Fire1", S), r.touch.getButtonUp("Fire1", S)); }},
        {"touch controls Fire1 from the left mouse button", true,
         [&r](bool d) { r.input.injectMouseButton(MouseButton::Left, d); }, frame,
         [&r] { return readout(r.touch.getButtonDown("Fire1"), r.touch.getButton("Fire1"), r.touch.getButtonUp("Fire1")); },
         [&r] { return readout(r.touch.getButtonDown("Fire1", S), r.touch.getButton("Fire1", S), r.touch.getButtonUp("Fire1", S)); }},
        {"touch controls Change from the q key", true, [&r](bool d) { r.input.injectKey("q", d); }, frame,
         [&r] { return readout(r.touch.getButtonDown("Change"), r.touch.getButton("Change"), r.touch.getButtonUp("Change")); },
         [&r] { return readout(r.touch.getButtonDown("Change", S), r.touch.getButton("Change", S), r.touch.getButtonUp("Change", S)); }},
    };
}

TEST(ButtonEdges, EverySequenceReadsBackOnTheRightFrames) {
    for (const Sequence& seq : kSequences) {
        Rig probe;
        const std::size_t channelCount = channels(probe).size();
        for (std::size_t c = 0; c < channelCount; ++c) {
            auto rig = std::make_unique<Rig>();  // fresh state per run
            Channel ch = channels(*rig)[c];
            if (seq.singleSourceOnly && ch.combined) continue;
            for (std::size_t f = 0; f < seq.steps.size(); ++f) {
                for (char op : seq.steps[f].ops) ch.set(op == 'P');
                ch.frame();
                EXPECT_EQ(ch.read(), seq.steps[f].expect)
                    << "sequence '" << seq.name << "', " << ch.name << ", frame " << f;
            }
        }
    }
}

// Physics steps fall in some frames only (none, one or two). A step reads every edge since the
// previous step, once: `steps` lists what each step of the frame reads, in order.
struct StepFrame {
    std::string ops;
    std::vector<std::string> steps;
};
const std::vector<std::pair<const char*, std::vector<StepFrame>>> kStepSequences = {
    {"tap in a frame without a step reaches the next step", {{"PR", {}}, {"", {}}, {"", {"DHU"}}, {"", {"---"}}}},
    {"press without a step, held at the step", {{"P", {}}, {"", {"DH-"}}, {"", {"-H-"}}}},
    {"press and release in two stepless frames", {{"P", {}}, {"R", {}}, {"", {"DHU"}}}},
    {"two steps in one frame: the first reads the press", {{"P", {"DH-", "-H-"}}}},
    {"release after the step", {{"P", {"DH-"}}, {"R", {}}, {"", {"--U"}}, {"", {"---"}}}},
};

TEST(ButtonEdges, PhysicsStepsReadEveryEdgeSinceThePreviousStep) {
    for (const auto& [name, frames] : kStepSequences) {
        Rig probe;
        const std::size_t channelCount = channels(probe).size();
        for (std::size_t c = 0; c < channelCount; ++c) {
            auto rig = std::make_unique<Rig>();
            Channel ch = channels(*rig)[c];
            for (std::size_t f = 0; f < frames.size(); ++f) {
                for (char op : frames[f].ops) ch.set(op == 'P');
                ch.frame();
                for (const std::string& expect : frames[f].steps) {
                    EXPECT_EQ(ch.readStep(), expect) << "sequence '" << name << "', " << ch.name << ", frame " << f;
                    rig->stepRan();
                }
            }
        }
    }
}

// Folding several sources into one button: the second source pressed while the first is held is no
// new press, and the button is released only when the last source lets go.
TEST(ButtonEdges, TwoSourcesOfOneVirtualButtonOverlap) {
    Rig r;
    r.input.injectKey("space", true);
    r.frame();
    EXPECT_TRUE(r.virt.getButtonDown("Jump"));
    r.input.injectGamepadButton(SDL_CONTROLLER_BUTTON_A, true);
    r.frame();
    EXPECT_FALSE(r.virt.getButtonDown("Jump"));
    EXPECT_TRUE(r.virt.getButton("Jump"));
    r.input.injectKey("space", false);
    r.frame();
    EXPECT_TRUE(r.virt.getButton("Jump"));
    EXPECT_FALSE(r.virt.getButtonUp("Jump"));
    r.input.injectGamepadButton(SDL_CONTROLLER_BUTTON_A, false);
    r.frame();
    EXPECT_FALSE(r.virt.getButton("Jump"));
    EXPECT_TRUE(r.virt.getButtonUp("Jump"));
}

// A frame boundary belongs to beginFrame alone: reading twice, or injecting after the frame began,
// does not move the edges of the frame being read.
TEST(ButtonEdges, InjectionDuringAFrameCountsForTheNextOne) {
    Rig r;
    r.frame();
    r.touch.pressButton("Fire1");
    EXPECT_FALSE(r.touch.getButtonDown("Fire1"));
    r.frame();
    EXPECT_TRUE(r.touch.getButtonDown("Fire1"));
    EXPECT_TRUE(r.touch.getButtonDown("Fire1"));
}

}  // namespace
}  // namespace engine
