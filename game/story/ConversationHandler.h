#pragma once
// The conversation panel: shows the handed-over lines one at a time, each typed out after a short
// pause, and steps on when OK is pressed.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace game {

class AnimateText;

class ConversationHandler : public engine::Behaviour {
public:
    static constexpr float kLinePause = 0.5f;

    std::vector<std::string> convs;
    engine::Ref<engine::Text> textPanel;
    engine::Ref<engine::Object> convObject;
    int startingConvNum = 0;
    int endingConvNum = 6;

    void StartConversation();
    void Next();
    engine::Routine StartConvo();

    static void describe(engine::Describe<ConversationHandler>& d) {
        d.field("convs", &ConversationHandler::convs)
            .field("textPanel", &ConversationHandler::textPanel)
            .field("convObject", &ConversationHandler::convObject)
            .field("startingConvNum", &ConversationHandler::startingConvNum)
            .field("endingConvNum", &ConversationHandler::endingConvNum);
        d.op("StartConversation", &ConversationHandler::StartConversation).op("Next", &ConversationHandler::Next);
    }

private:
    void setOkInteractable(bool on);

    engine::Ref<AnimateText> anim;
};

}  // namespace game
