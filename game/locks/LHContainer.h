#pragma once
// A locked door or box. The player stands in its trigger volume and presses to use it: with the
// lock's tool at hand the container opens the lock's close-up above the player, hides the player,
// the gameplay camera and the HUD, and waits switched off until the close-up ends. Once unlocked,
// using it sends its activate functions; a failed close-up sends its fail functions.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Gui.h"

#include <string>
#include <vector>

namespace game {

class ScriptManager;

struct ActivateFunctions {
    engine::Ref<engine::Object> Reciever;
    std::string FunctionName;

    static void describe(engine::Describe<ActivateFunctions>& d) {
        d.field("Reciever", &ActivateFunctions::Reciever).field("FunctionName", &ActivateFunctions::FunctionName);
    }
};

struct FailFunctions {
    engine::Ref<engine::Object> reciever;
    std::string functionName;

    static void describe(engine::Describe<FailFunctions>& d) {
        d.field("reciever", &FailFunctions::reciever).field("functionName", &FailFunctions::functionName);
    }
};

class LHContainer : public engine::Behaviour {
public:
    static constexpr const char* kToolMissing = "You don't have ";
    static constexpr const char* kToolPresent = "Touch to disable";

    // Shared by every container; kept for the lockpick's pick count, which the container never reads.
    static inline int picksLeft = 20;

    engine::Ref<engine::Object> lockObj;
    bool locked = true;
    engine::GuiSkin guiSkin;
    std::string lockedCaption = "Locked Door";
    std::string unlockedCaption = "Open Door";
    float captionWidth = 300;
    float captionHeight = 100;
    engine::AudioClipRef soundLocked;
    engine::AudioClipRef soundActivate;
    std::string activatorTag = "Player";  // the trigger test compares with the activator's own tag
    std::string activateButton = "Fire1";  // only whether it is empty matters
    std::vector<ActivateFunctions> activateFunctions;
    std::vector<FailFunctions> failFunctions;
    std::string activateAnimation = "Take 001";
    float detectDistance = 3;
    float detectAngle = 180;
    engine::Ref<engine::Object> activator;  // empty: the level manager's player
    bool activatorDetected = false;
    int requiredToolIndex = 0;
    int index = 0;
    std::string requiredTool;

private:
    std::string controlsType;
    float timeSinceTap = 0;

public:
    engine::Ref<engine::Object> GM;

    void create() override;
    void frame() override;
    void triggerEnter(engine::Component& other) override;
    void triggerExit(engine::Component& other) override;
    void gui(engine::Gui& g) override;

    void Activate();
    void FailActivate();
    void ManualActivate() { activatorDetected = true; }
    void AnimateContainer();
    bool CheckRequiredTool();

    static void describe(engine::Describe<LHContainer>& d) {
        d.field("lockObj", &LHContainer::lockObj)
            .field("locked", &LHContainer::locked)
            .field("guiSkin", &LHContainer::guiSkin)
            .field("lockedCaption", &LHContainer::lockedCaption)
            .field("unlockedCaption", &LHContainer::unlockedCaption)
            .field("captionWidth", &LHContainer::captionWidth)
            .field("captionHeight", &LHContainer::captionHeight)
            .field("soundLocked", &LHContainer::soundLocked)
            .field("soundActivate", &LHContainer::soundActivate)
            .field("activatorTag", &LHContainer::activatorTag)
            .field("activateButton", &LHContainer::activateButton)
            .field("activateFunctions", &LHContainer::activateFunctions)
            .field("failFunctions", &LHContainer::failFunctions)
            .field("activateAnimation", &LHContainer::activateAnimation)
            .field("detectDistance", &LHContainer::detectDistance)
            .field("detectAngle", &LHContainer::detectAngle)
            .field("activator", &LHContainer::activator)
            .field("activatorDetected", &LHContainer::activatorDetected)
            .field("requiredToolIndex", &LHContainer::requiredToolIndex)
            .field("index", &LHContainer::index)
            .field("requiredTool", &LHContainer::requiredTool)
            .field("GM", &LHContainer::GM);
        d.op("Activate", &LHContainer::Activate)
            .op("FailActivate", &LHContainer::FailActivate)
            .op("ManualActivate", &LHContainer::ManualActivate)
            .op("AnimateContainer", &LHContainer::AnimateContainer);
    }

private:
    bool isActivator(const engine::Component& other);
    engine::Object* user();
    void playLocked();
    ScriptManager* manager() const;
};

}  // namespace game
