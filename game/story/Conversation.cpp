/*
 * Starts a scripted dialogue when the player enters a trigger. The trigger picks an inclusive
 * range of lines from a fixed table, takes control away from the player, swaps the game UI for the
 * conversation panel and hands the range to that panel's ConversationHandler. The same toggle
 * called with true gives everything back and, for a conversation marked as completing, finishes
 * the level.
 */
#include "game/story/Conversation.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/hero/ThirdPersonController.h"
#include "game/mission/ScriptManager.h"
#include "game/story/ConversationHandler.h"

namespace game {

// Built once, on the first call, and shared by all conversations. Triggers refer to lines by
// position, so inserting or removing a line shifts the range of each trigger that points past it;
// append new lines at the end.
const std::vector<std::string>& Conversation::lineTable() {
    static const std::vector<std::string> lines = {
        "Mark: I need your help.",
        "Michael: What do you want?",
        "Mark: I need a medicine to get the super human strength so I can escape from prison easily.",
        "Michael: No problem man, I will help you but I need the ingredients.",
        "Mark: What kind of ingredients?",
        "Michael: I needed couple of drugs to make that medicine.Get that drugs and I will provide you medicine.",
        "Mark: Okay,Thanks.",
        "Mark: I need your help.",
        "Watson: What do you want?",
        "Mark: I need some drugs to make the medicine.",
        "Watson: yes I can provide you drugs but as a payback I have a task for you.",
        "Mark: Whats that?",
        "Watson: You have to kill someone.",
        "Mark: Ok. I will come to you when the job is done.",
        "Mark: So I killed him, now give me the drugs.",
        "Watson: Good job, here are your drugs.",
        "Mark: Thanks.",
        "Mark: Here are the drugs you needed. Now give me my medicine.",
        "Michael: Here is your medicine.",
        "Mark: Thanks.",
    };
    return lines;
}

// Both ends are inclusive and equal ends mean a single line. With the 20 lines above, 17 to 19 is
// valid and 17 to 20 is not.
bool Conversation::validRange(int first, int last) {
    return first >= 0 && first <= last && last < static_cast<int>(lineTable().size());
}

void Conversation::create() { convs = lineTable(); }

void Conversation::triggerEnter(engine::Component& other) {
    engine::Object& entering = other.object();
    if (!entering.compareTag("Player") || isTriggered) return;
    // A range past the table would step off its end; such a trigger stays quiet rather than
    // taking the player's controls away for a conversation that cannot end.
    if (!validRange(startingConvNum, endingConvNum)) {
        engine::log::error("{}: lines {} to {} are not a range of the {} dialogue lines", object().path(),
                           startingConvNum, endingConvNum, lineTable().size());
        // Marks the trigger as used, so the error is logged once and not on each entry.
        isTriggered = true;
        return;
    }
    // The player has to be remembered first, because the toggle reads it to find the controller.
    // The toggle also activates the panel before SetValues starts the conversation on it.
    player = &entering;
    TogglePlayerSettings(false);
    SetValues();
    isTriggered = true;
}

void Conversation::SetValues() {
    engine::Object* panel = conversationPanel.get();
    auto* handler = panel ? panel->getComponent<ConversationHandler>() : nullptr;
    if (!handler) {
        engine::log::error("{}: the conversation panel has no ConversationHandler", object().path());
        return;
    }
    // The handler belongs to the panel, so its lines, range and owner are all set before
    // StartConversation, replacing whatever an earlier conversation left there.
    handler->convs = convs;
    handler->startingConvNum = startingConvNum;
    handler->endingConvNum = endingConvNum;
    handler->convObject = &object();
    handler->StartConversation();
}

// The argument means "player in control": false locks movement, hides the game UI and shows the
// panel, and true reverses all three. Each reference is tested separately, so an empty one skips
// only its own step.
void Conversation::TogglePlayerSettings(bool currentState) {
    if (engine::Object* p = player.get()) {
        if (auto* ctrl = p->getComponent<ThirdPersonController>()) {
            ctrl->stopMove = !currentState;
            ctrl->lockMovement = !currentState;
        }
    }
    if (engine::Object* hud = GameUI.get()) hud->setActive(currentState);
    if (engine::Object* panel = conversationPanel.get()) panel->setActive(!currentState);
    // Completion is tied to the return of control, so the call with false that opens a
    // conversation can never finish the level.
    if (currentState && canComplete) {
        engine::Object* gm = GM.get();
        if (auto* mgr = gm ? gm->getComponent<ScriptManager>() : nullptr) mgr->LevelComplete();
        else engine::log::error("{}: a completing conversation ended but there is no level manager", object().path());
    }
}

}  // namespace game
