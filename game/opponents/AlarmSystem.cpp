/*
 * Plays and stops the alarm's sound, and on ringing passes the listed guards to gatherAround with
 * this object as the meeting point.
 */
#include "game/opponents/AlarmSystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/opponents/Errands.h"

namespace game {

using namespace engine;

void AlarmSystem::describe(Describe<AlarmSystem>& d) {
    d.field("police", &AlarmSystem::police);
    d.op("ToggleAlarm", &AlarmSystem::ToggleAlarm);
}

void AlarmSystem::ToggleAlarm(bool currentState) {
    auto* sound = object().getComponent<AudioSource>();
    // A missing sound costs only the noise: the guards are still called.
    if (!sound) log::warn("{}: an alarm without an AudioSource rings silently", object().path());
    if (currentState) {
        log::info("{}: the alarm rings", object().path());
        if (sound) sound->play();
        GatherAround(object());
    } else {
        // Later arrivals come through here too, so the check keeps them from logging the silencing
        // again; guards already sent keep walking.
        if (sound && sound->isPlaying()) log::info("{}: the alarm is silenced", object().path());
        if (sound) sound->stop();
    }
}

void AlarmSystem::GatherAround(Object& point) { gatherAround(police, point, object()); }

void AlarmSystem::triggerEnter(Component& other) {
    if (other.object().compareTag("Police")) ToggleAlarm(false);
}

}  // namespace game
