#pragma once
// The typewriter: types a text into a text widget one letter every 0.055 s, with a typing sound,
// and makes the OK button usable once the text is complete.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace game {

class AnimateText : public engine::Behaviour {
public:
    static constexpr float kLetterDelay = 0.055f;

    engine::Ref<engine::Button> okBtn;
    engine::AudioClipRef letterType;

    void create() override;

    // Types `text` into `textObject`; real time when `isRealTime` (so it runs while the game clock
    // stands still), else scaled game time.
    void DoTypeLetters(const std::string& text, engine::Ref<engine::Text> textObject, bool isRealTime);
    engine::Routine Animate(std::string text, engine::Ref<engine::Text> textObject);
    engine::Routine AnimateReal(std::string text, engine::Ref<engine::Text> textObject);
    void PlayTypeSound();

    static void describe(engine::Describe<AnimateText>& d) {
        d.field("okBtn", &AnimateText::okBtn).field("letterType", &AnimateText::letterType);
        d.op("PlayTypeSound", &AnimateText::PlayTypeSound);
    }

private:
    engine::Routine type(std::string text, engine::Ref<engine::Text> textObject, bool realTime);
    engine::AudioSource* audioSource();

    engine::Ref<engine::AudioSource> source;
};

}  // namespace game
