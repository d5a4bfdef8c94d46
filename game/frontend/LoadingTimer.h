#pragma once
// The main menu's opening animation. The animation's own cue points call the sound operations and
// EndAnimation; this behaviour only decides, when the menu is created, whether the opening has
// played already in this run and must be skipped.
#include "engine/audio/AudioModule.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace engine {
class AudioSource;
}

namespace game {

class LoadingTimer : public engine::Behaviour {
public:
    // How many times the opening has run to its end in this process.
    static int iterator;

    engine::AudioClipRef Sound;                     // clip of the second sound cue
    std::vector<engine::Ref<engine::Object>> tweenObjects;  // menu elements that slide in

    void create() override;

    void Sound1();
    void Sound2();
    void SlowVolume();
    void Stop();
    void EndAnimation();
    void ActiveTween();

    static void describe(engine::Describe<LoadingTimer>& d) {
        d.field("Sound", &LoadingTimer::Sound).field("tweenObjects", &LoadingTimer::tweenObjects);
        d.op("Sound1", &LoadingTimer::Sound1)
            .op("Sound2", &LoadingTimer::Sound2)
            .op("SlowVolume", &LoadingTimer::SlowVolume)
            .op("Stop", &LoadingTimer::Stop)
            .op("EndAnimation", &LoadingTimer::EndAnimation)
            .op("ActiveTween", &LoadingTimer::ActiveTween);
    }

private:
    void hideOpening();
    engine::AudioSource* audio();
    engine::Ref<engine::AudioSource> Audio;
};

}  // namespace game
