#include "game/frontend/LoadingTimer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/packages/Tween.h"

namespace game {

int LoadingTimer::iterator = 0;

void LoadingTimer::create() {
    // The opening has been seen once this run: show the menu at once. (It never counts past one,
    // since a skipped opening does not reach its end cue.)
    if (iterator >= 1) {
        ActiveTween();
        hideOpening();
    }
}

engine::AudioSource* LoadingTimer::audio() {
    // Taken at the first cue; a cue list that starts elsewhere still finds the source.
    if (!Audio) Audio = object().getComponent<engine::AudioSource>();
    if (!Audio) engine::log::warn("LoadingTimer on \"{}\": no AudioSource for the opening sounds", object().name());
    return Audio.get();
}

void LoadingTimer::Sound1() {
    Audio = object().getComponent<engine::AudioSource>();
    if (auto* a = audio()) a->play();
}

void LoadingTimer::Sound2() {
    if (auto* a = audio()) {
        a->setClip(Sound);
        a->play();
    }
}

void LoadingTimer::SlowVolume() {
    if (auto* a = audio()) a->setVolume(0.3f);
}

void LoadingTimer::Stop() {
    if (auto* a = audio()) a->stop();
}

void LoadingTimer::EndAnimation() {
    hideOpening();
    ActiveTween();
    ++iterator;
}

void LoadingTimer::ActiveTween() {
    for (const auto& o : tweenObjects) {
        if (!o) continue;
        if (auto* t = o->getComponent<engine::PositionTween>())
            t->setEnabled(true);
        else
            engine::log::warn("LoadingTimer: \"{}\" has no PositionTween to start", o->name());
    }
}

void LoadingTimer::hideOpening() {
    if (engine::Object* p = object().parent())
        p->setActive(false);
    else
        object().setActive(false);
}

}  // namespace game
