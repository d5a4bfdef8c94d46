#pragma once
// The wire panel: a board of slots and plugs, each plug wired to a fixed point. The player pulls a
// plug out and plugs it into an empty slot; each move to another slot costs one of `movesLeft`.
// Solved when every plug sits in its correct slot with no wire crossing another: the room's lights
// go out, the patrol guards are let loose and the player, camera and HUD come back.
#include "engine/core/Camera.h"
#include "engine/ui/Gui.h"
#include "game/locks/LockCloseUp.h"

#include <string>
#include <vector>

namespace game {

struct Plug {
    engine::Ref<engine::Object> connectsFrom;  // the plug; its child "Wire" carries the wire
    engine::Ref<engine::Object> connectsTo;    // the fixed end; its child "Wire" is the far end point

    static void describe(engine::Describe<Plug>& d) {
        d.field("connectsFrom", &Plug::connectsFrom).field("connectsTo", &Plug::connectsTo);
    }
};

class LHPanelLock : public LockCloseUp {
public:
    // Shared by every wire panel: the container's tool test leaves the matching record here.
    static inline int requiredToolIndex = 0;

    engine::Ref<engine::Camera> cameraObject;
    std::vector<Plug> plugs;
    engine::Ref<engine::Object> currentSlot;
    engine::Ref<engine::Object> currentPlug;
    engine::Color colorSlotCorrect{0, 1, 0, 1};
    engine::Color colorSlotWrong{1, 0, 0, 1};

private:
    bool success = false;
    bool failure = false;  // never set: the selection stays live while a failed panel waits to exit
    bool isMoving = false;

public:
    int movesLeft = 10;
    std::string requiredTool;
    engine::AudioClipRef soundPlugOut, soundPlugIn, soundUnlock, soundFail;
    engine::GuiSkin GUISkin;
    engine::ScreenRect abortRect{0, 0, 100, 50};
    std::string abortText = "Abort";
    engine::ScreenRect movesLeftRect{0, 50, 100, 50};
    std::string movesLeftText = "Moves left: ";
    std::string description =
        "Click on a plug to pick it up, then click on an empty slot to plug it in.\n"
        "Put all the plugs in the correct slots and don't let the wires intersect.";
    std::string descriptionMobile =
        "Tap on a plug to pick it up, then tap on an empty slot to plug it in.\n"
        "Put all the plugs in the correct slots and don't let the wires intersect.";

private:
    std::string controlsType;

public:
    engine::Ref<engine::Object> GM;

    const std::string& neededTool() const override { return requiredTool; }
    void storeToolIndex(int i) override { requiredToolIndex = i; }

    void create() override;
    void frame() override;
    void gui(engine::Gui& g) override;

    void PlugOut();
    engine::Routine PlugIn(engine::Ref<engine::Object> slot);
    engine::Routine MoveTo(engine::Ref<engine::Object> moved, engine::Vec3 target, float moveTime);
    void UpdateWires();
    void CheckSuccess();
    engine::Routine Unlock();
    engine::Routine Fail();

    bool solved() const { return success; }
    bool moving() const { return isMoving; }
    // The moves-left label as drawn: caption, a line break, the number.
    std::string movesLeftLabel() const { return movesLeftText + "\n" + std::to_string(movesLeft); }

    static void describe(engine::Describe<LHPanelLock>& d) {
        d.field("cameraObject", &LHPanelLock::cameraObject)
            .field("plugs", &LHPanelLock::plugs)
            .field("currentSlot", &LHPanelLock::currentSlot)
            .field("currentPlug", &LHPanelLock::currentPlug)
            .field("colorSlotCorrect", &LHPanelLock::colorSlotCorrect)
            .field("colorSlotWrong", &LHPanelLock::colorSlotWrong)
            .field("movesLeft", &LHPanelLock::movesLeft)
            .field("requiredTool", &LHPanelLock::requiredTool)
            .field("soundPlugOut", &LHPanelLock::soundPlugOut)
            .field("soundPlugIn", &LHPanelLock::soundPlugIn)
            .field("soundUnlock", &LHPanelLock::soundUnlock)
            .field("soundFail", &LHPanelLock::soundFail)
            .field("GUISkin", &LHPanelLock::GUISkin)
            .field("abortRect", &LHPanelLock::abortRect)
            .field("abortText", &LHPanelLock::abortText)
            .field("movesLeftRect", &LHPanelLock::movesLeftRect)
            .field("movesLeftText", &LHPanelLock::movesLeftText)
            .field("description", &LHPanelLock::description)
            .field("descriptionMobile", &LHPanelLock::descriptionMobile)
            .field("GM", &LHPanelLock::GM);
        describeHandOver(d);
        d.op("CheckSuccess", &LHPanelLock::CheckSuccess).op("UpdateWires", &LHPanelLock::UpdateWires);
    }

private:
    void markSlot(engine::Object* slot, const engine::Color& c);
    bool touchPlay() const { return controlsType == "android" || controlsType == "iphone"; }
};

}  // namespace game
