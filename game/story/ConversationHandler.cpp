/*
 * Steps a panel through an inclusive range of lines. StartConversation looks up the text animator
 * and types the line at startingConvNum; a call to Next moves that index on and types again, until
 * the index equals endingConvNum, when control goes back to the object in convObject.
 */
#include "game/story/ConversationHandler.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/cutscenes/AnimateText.h"
#include "game/story/Conversation.h"

namespace game {

void ConversationHandler::setOkInteractable(bool on) {
    if (AnimateText* a = anim.get())
        if (engine::Button* ok = a->okBtn.get()) ok->interactable = on;
}

void ConversationHandler::StartConversation() {
    anim = object().getComponent<AnimateText>();
    // The panel may still hold the last conversation's enabled OK; the first line must be typed
    // out before it can be confirmed, like every other.
    setOkInteractable(false);
    start(StartConvo());
}

void ConversationHandler::Next() {
    if (startingConvNum == endingConvNum) {
        engine::Object* trigger = convObject.get();
        if (auto* conv = trigger ? trigger->getComponent<Conversation>() : nullptr) conv->TogglePlayerSettings(true);
        return;
    }
    ++startingConvNum;
    setOkInteractable(false);
    start(StartConvo());
}

engine::Routine ConversationHandler::StartConvo() {
    if (engine::Text* t = textPanel.get()) t->text.clear();
    co_await engine::wait(kLinePause);
    AnimateText* a = anim.get();
    if (!a) {
        engine::log::error("{}: the conversation panel has no AnimateText", object().path());
        co_return;
    }
    if (startingConvNum < 0 || startingConvNum >= static_cast<int>(convs.size())) co_return;
    a->start(a->Animate(convs[static_cast<size_t>(startingConvNum)], textPanel));
}

}  // namespace game
