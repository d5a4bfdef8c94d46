#pragma once
// Per-frame button edges shared by keys, mouse and pad buttons, virtual buttons and the touch controls.
//
// Everything that happens between two frames (SDL events, console injections) belongs to the next
// frame: a ButtonLatch collects presses and releases, and publish() hands them over as one
// ButtonFrame when the frame starts. A press and a release inside the same frame is a tap: that
// frame reads down, held and up together, so no quick tap is ever lost.
//
// Physics steps do not fall in every frame (50 a second against 60 or 144 frames), so a step reads
// its own view: every edge since the previous step (StepEdges), or a tap in a frame without a step
// would never reach the hero.

namespace engine {

struct ButtonFrame {
    bool level = false;  // down at the end of the frame's input
    bool down = false;   // went down during the frame
    bool up = false;     // went up during the frame

    // Held counts a tap too, so that "pressed this frame" always implies "held this frame".
    bool held() const { return level || down; }
    friend bool operator==(const ButtonFrame&, const ButtonFrame&) = default;
};

// Which edges a read sees: those of the running frame, or all since the previous physics step.
enum class EdgeView { Frame, Step };

// Gathers the frames' edges until a physics step has read them; the level is always the latest.
class StepEdges {
public:
    void add(const ButtonFrame& f) { f_ = ButtonFrame{f.level, f_.down || f.down, f_.up || f.up}; }
    void clear() { f_.down = f_.up = false; }
    const ButtonFrame& frame() const { return f_; }

private:
    ButtonFrame f_;
};

class ButtonLatch {
public:
    void press() {
        if (!level_) {
            level_ = true;
            down_ = true;
        }
    }
    void release() {
        if (level_) {
            level_ = false;
            up_ = true;
        }
    }
    void set(bool down) { down ? press() : release(); }
    bool level() const { return level_; }

    ButtonFrame publish() {
        ButtonFrame f{level_, down_, up_};
        down_ = up_ = false;
        return f;
    }

private:
    bool level_ = false;
    bool down_ = false;
    bool up_ = false;
};

// Folds several sources of one logical button into its frame, given whether it was down at the end of
// the previous frame. A second source pressed while the first is held is no new press.
class ButtonCombiner {
public:
    void add(const ButtonFrame& f) {
        level_ = level_ || f.level;
        anyDown_ = anyDown_ || f.down;
    }
    void addLevel(bool level, bool previousLevel) {
        add(ButtonFrame{level, level && !previousLevel, !level && previousLevel});
    }
    ButtonFrame result(bool previousLevel) const {
        ButtonFrame f;
        f.level = level_;
        f.down = anyDown_ && !previousLevel;
        f.up = !level_ && (previousLevel || f.down);
        return f;
    }

private:
    bool level_ = false;
    bool anyDown_ = false;
};

}  // namespace engine
