#pragma once
// The lockpick close-up. The pick turns with the pointer across the screen; holding the button puts
// tension on the cylinder, which turns as far as the pick lets it: all the way only at a hidden
// sweet spot, less the further the pick is from it. Holding tension against a cylinder that cannot
// turn further strains the pick until it breaks; picks come from the player's inventory, and the
// lock fails when the last one breaks. A picked lock swings the door open through its tween.
#include "engine/core/Camera.h"
#include "engine/ui/Gui.h"
#include "game/locks/LockCloseUp.h"

#include <string>

namespace game {

struct InventoryItem;

class LHLockpick : public LockCloseUp {
public:
    // Shared by every lockpick: the container's tool test leaves the matching record here.
    static inline int requiredToolIndex = 0;

    engine::Ref<engine::Camera> cameraObject;
    engine::Ref<engine::Object> pickObject;  // turns about its local z with the pick angle
    engine::Ref<engine::Object> cylinder;    // turns about its local z as the lock gives
    std::string requiredTool = "Lockpick";
    float pickRange = 90;          // the pick turns from -pickRange to +pickRange degrees
    float sweetSpot = 0;           // degrees; drawn at random on creation unless fixedSweetSpot
    bool fixedSweetSpot = false;
    float sweetSpotWidth = 10;     // degrees around the sweet spot where the cylinder turns all the way
    float falloff = 40;            // degrees beyond that where it still turns a little
    float cylinderTurn = 90;       // degrees the cylinder turns to open the lock
    float turnSpeed = 120;         // degrees per second, both ways
    float pickStrength = 1;        // seconds a pick takes of forcing before it breaks
    engine::AudioClipRef soundTurn, soundBreak, soundUnlock, soundFail;
    engine::GuiSkin GUISkin;
    std::string abortText = "Abort";
    std::string picksLeftText = "Picks left: ";
    std::string description =
        "Move the pointer to turn the pick, hold the button to turn the lock.\n"
        "Find the spot where it turns all the way; forcing it breaks the pick.";

    float pickAngle = 0;

private:
    float cylinderAngle = 0;
    float strain = 0;
    bool success = false;
    bool failure = false;

public:
    const std::string& neededTool() const override { return requiredTool; }
    void storeToolIndex(int i) override { requiredToolIndex = i; }

    void create() override;
    void frame() override;
    void gui(engine::Gui& g) override;

    // How far the cylinder may turn with the pick at `angle`, 0 to cylinderTurn.
    float allowedTurn(float angle) const;
    // Picks the player still has: the count of the inventory record the tool test matched.
    int picksLeft() const;
    float cylinderAngleNow() const { return cylinderAngle; }
    float strainNow() const { return strain; }
    bool picked() const { return success; }
    bool failed() const { return failure; }

    engine::Routine Unlock();
    engine::Routine Fail();

    static void describe(engine::Describe<LHLockpick>& d) {
        d.field("cameraObject", &LHLockpick::cameraObject)
            .field("pickObject", &LHLockpick::pickObject)
            .field("cylinder", &LHLockpick::cylinder)
            .field("requiredTool", &LHLockpick::requiredTool)
            .field("pickRange", &LHLockpick::pickRange)
            .field("sweetSpot", &LHLockpick::sweetSpot)
            .field("fixedSweetSpot", &LHLockpick::fixedSweetSpot)
            .field("sweetSpotWidth", &LHLockpick::sweetSpotWidth)
            .field("falloff", &LHLockpick::falloff)
            .field("cylinderTurn", &LHLockpick::cylinderTurn)
            .field("turnSpeed", &LHLockpick::turnSpeed)
            .field("pickStrength", &LHLockpick::pickStrength)
            .field("soundTurn", &LHLockpick::soundTurn)
            .field("soundBreak", &LHLockpick::soundBreak)
            .field("soundUnlock", &LHLockpick::soundUnlock)
            .field("soundFail", &LHLockpick::soundFail)
            .field("GUISkin", &LHLockpick::GUISkin)
            .field("abortText", &LHLockpick::abortText)
            .field("picksLeftText", &LHLockpick::picksLeftText)
            .field("description", &LHLockpick::description)
            .field("pickAngle", &LHLockpick::pickAngle);
        describeHandOver(d);
    }

private:
    InventoryItem* toolRecord() const;
    void breakPick();
};

}  // namespace game
