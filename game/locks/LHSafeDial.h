#pragma once
// The safe-dial close-up: a three-number combination dialled left, right, left. Each change of
// direction enters the number the dial stood on; "Open" enters the last one and tries the handle.
// The dial clicks louder and its marker lights when it stands on the next number of the combination
// in the right direction. Too many wrong tries fail the lock.
#include "engine/core/Camera.h"
#include "engine/ui/Gui.h"
#include "game/locks/LockCloseUp.h"

#include <string>
#include <vector>

namespace game {

class LHSafeDial : public LockCloseUp {
public:
    static constexpr int kLeft = 1, kRight = -1;

    engine::Ref<engine::Camera> cameraObject;
    engine::Ref<engine::Object> dial;    // turns about its local z, one step per number
    engine::Ref<engine::Object> marker;  // lights when the dial stands on the next number
    std::vector<int> combination;        // three numbers; drawn at random on creation when empty
    int dialNumbers = 40;
    float stepTime = 0.08f;  // seconds per number while the turning axis is held
    int tries = 3;
    bool showCombination = false;  // the note with the numbers, for levels that hand it to the player
    std::string requiredTool;
    int requiredToolIndex = 0;
    engine::AudioClipRef soundClick, soundCorrect, soundWrong, soundUnlock, soundFail;
    engine::GuiSkin GUISkin;
    std::string abortText = "Abort";
    std::string openText = "Open";
    std::string description =
        "Turn the dial left to the first number, right to the second, left to the third, then open.\n"
        "Listen for the click of the right number.";

    const std::string& neededTool() const override { return requiredTool; }
    void storeToolIndex(int i) override { requiredToolIndex = i; }

    void create() override;
    void frame() override;
    void gui(engine::Gui& g) override;

    // One number in a direction (kLeft raises the number, kRight lowers it).
    void Turn(int direction);
    void TurnLeft() { Turn(kLeft); }
    void TurnRight() { Turn(kRight); }
    // Enters the number under the marker as the last one and tries the handle.
    void Open();
    engine::Routine Unlock();
    engine::Routine Fail();

    int number() const { return number_; }
    const std::vector<int>& entered() const { return entered_; }
    bool opened() const { return success_; }
    bool failed() const { return failure_; }

    static void describe(engine::Describe<LHSafeDial>& d) {
        d.field("cameraObject", &LHSafeDial::cameraObject)
            .field("dial", &LHSafeDial::dial)
            .field("marker", &LHSafeDial::marker)
            .field("combination", &LHSafeDial::combination)
            .field("dialNumbers", &LHSafeDial::dialNumbers)
            .field("stepTime", &LHSafeDial::stepTime)
            .field("tries", &LHSafeDial::tries)
            .field("showCombination", &LHSafeDial::showCombination)
            .field("requiredTool", &LHSafeDial::requiredTool)
            .field("requiredToolIndex", &LHSafeDial::requiredToolIndex)
            .field("soundClick", &LHSafeDial::soundClick)
            .field("soundCorrect", &LHSafeDial::soundCorrect)
            .field("soundWrong", &LHSafeDial::soundWrong)
            .field("soundUnlock", &LHSafeDial::soundUnlock)
            .field("soundFail", &LHSafeDial::soundFail)
            .field("GUISkin", &LHSafeDial::GUISkin)
            .field("abortText", &LHSafeDial::abortText)
            .field("openText", &LHSafeDial::openText)
            .field("description", &LHSafeDial::description);
        describeHandOver(d);
        d.op("TurnLeft", &LHSafeDial::TurnLeft).op("TurnRight", &LHSafeDial::TurnRight).op("Open", &LHSafeDial::Open);
    }

private:
    static int expectedDirection(size_t stage) { return stage % 2 == 0 ? kLeft : kRight; }
    void showDial();
    void reset();

    int number_ = 0;
    int stroke_ = 0;  // direction of the turn in progress, 0 before the first
    std::vector<int> entered_;
    std::vector<int> directions_;
    float held_ = -1;  // seconds the turning axis has been held; -1 while it is not
    bool success_ = false;
    bool failure_ = false;
};

}  // namespace game
