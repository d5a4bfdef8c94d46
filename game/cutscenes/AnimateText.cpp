#include "game/cutscenes/AnimateText.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

void AnimateText::create() { source = object().getComponent<engine::AudioSource>(); }

engine::AudioSource* AnimateText::audioSource() {
    // The level manager may start typing before this behaviour's own creation step has run.
    if (!source) source = object().getComponent<engine::AudioSource>();
    return source.get();
}

void AnimateText::DoTypeLetters(const std::string& text, engine::Ref<engine::Text> textObject, bool isRealTime) {
    start(isRealTime ? AnimateReal(text, textObject) : Animate(text, textObject));
}

engine::Routine AnimateText::Animate(std::string text, engine::Ref<engine::Text> textObject) {
    co_await type(std::move(text), textObject, false);
}

engine::Routine AnimateText::AnimateReal(std::string text, engine::Ref<engine::Text> textObject) {
    co_await type(std::move(text), textObject, true);
}

engine::Routine AnimateText::type(std::string text, engine::Ref<engine::Text> textObject, bool realTime) {
    // Letter i is due at start + (i + 1) * 0.055 s on the chosen clock. Counting from the start, not
    // from the previous letter, keeps frame rounding from adding up: n letters take n * 0.055 s.
    const engine::Time& clock = world().time();
    auto now = [&clock, realTime] { return realTime ? clock.realtimeSinceStartup() : clock.time(); };
    const double started = now();
    std::string typed;
    for (size_t i = 0; i < text.size(); ++i) {
        const double due = started + static_cast<double>(i + 1) * kLetterDelay;
        co_await engine::waitUntil([now, due] { return now() >= due - 1e-9; });
        typed += text[i];
        if (letterType) PlayTypeSound();
        if (engine::Text* t = textObject.get()) t->text = typed;
    }
    if (engine::Button* b = okBtn.get()) b->interactable = true;
}

void AnimateText::PlayTypeSound() {
    engine::AudioSource* s = audioSource();
    if (!s) return;
    // A clip longer than one letter plays through and is restarted by the first letter after it.
    if (s->clipPtr() != letterType.ptr) s->setClip(letterType);
    if (!s->isPlaying()) s->play();
}

}  // namespace game
