#pragma once
// A dialogue trigger: the player walking in hands the conversation panel this trigger's range of
// lines, loses control until the last line is confirmed, and for a completing trigger wins the level.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace game {

class Conversation : public engine::Behaviour {
public:
    std::vector<std::string> convs;
    engine::Ref<engine::Object> GameUI;
    engine::Ref<engine::Object> conversationPanel;
    engine::Ref<engine::Object> GM;
    int startingConvNum = 0;
    int endingConvNum = 6;

private:
    engine::Ref<engine::Object> player;
    bool isTriggered = false;

public:
    bool canComplete = false;

    // Every line of every exchange; the speaker's name is part of the line.
    static const std::vector<std::string>& lineTable();
    static bool validRange(int first, int last);

    void create() override;
    void triggerEnter(engine::Component& other) override;
    void TogglePlayerSettings(bool currentState);

    bool triggered() const { return isTriggered; }

    static void describe(engine::Describe<Conversation>& d) {
        d.field("convs", &Conversation::convs)
            .field("GameUI", &Conversation::GameUI)
            .field("conversationPanel", &Conversation::conversationPanel)
            .field("GM", &Conversation::GM)
            .field("startingConvNum", &Conversation::startingConvNum)
            .field("endingConvNum", &Conversation::endingConvNum)
            .field("isTriggered", &Conversation::isTriggered)
            .field("canComplete", &Conversation::canComplete);
        d.op("TogglePlayerSettings", &Conversation::TogglePlayerSettings);
    }

private:
    void SetValues();
};

}  // namespace game
