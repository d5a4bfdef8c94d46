/*
 * Keeps a list of named clips with their own time and speed, moves the playing one forward or
 * backward, and reports the events it passes. play() marks one entry as playing, update() advances
 * it and gathers events, and sample() reads the pose at whatever time the entry then holds.
 * Sampling changes nothing, so it can be repeated between updates. Lookups go by clip name through
 * find(), and the setters ignore a name that is not in the list after one logged warning.
 */
#include "engine/anim/ClipPlayer.h"

#include "engine/core/Spdlog.h"

#include <cmath>

namespace engine {

void ClipPlayer::addClip(LegacyClip clip) {
    // Replacing a clip keeps its playing flag and position, so a running clip carries on with the
    // new data. The time is clamped because the new clip may be shorter, while the speed is taken
    // from the new clip.
    if (Entry* e = find(clip.name)) {
        e->clip = std::move(clip);
        e->speed = e->clip.speed;
        e->time = std::clamp(e->time, 0.0f, e->clip.length);
        return;
    }
    // The first clip added becomes the default unless one is already set. The name must be copied
    // before `clip` is moved from below.
    if (defaultClip_.empty()) defaultClip_ = clip.name;
    Entry e;
    e.speed = clip.speed;
    e.clip = std::move(clip);
    clips_.push_back(std::move(e));
}

void ClipPlayer::addClips(const LegacyClipFile& file) {
    for (const auto& c : file.clips) addClip(c);
    // Set after the clips are added, so the file's own choice overrides the first-added default.
    if (!file.defaultClip.empty()) defaultClip_ = file.defaultClip;
    playAutomatically_ = file.playAutomatically;
}

ErrorList ClipPlayer::loadFile(const std::filesystem::path& path) {
    LegacyClipFile f = loadLegacyClips(path);
    if (f.ok()) addClips(f);
    return f.errors;
}

// The pointer refers into clips_, so adding a new clip may invalidate it.
ClipPlayer::Entry* ClipPlayer::find(std::string_view name) {
    for (auto& e : clips_)
        if (e.clip.name == name) return &e;
    return nullptr;
}

const ClipPlayer::Entry* ClipPlayer::find(std::string_view name) const {
    for (const auto& e : clips_)
        if (e.clip.name == name) return &e;
    return nullptr;
}

void ClipPlayer::warnOnce(const std::string& name) const {
    // insert() reports whether the name is new, which limits the log to one line per name even
    // when a caller asks every frame.
    if (warned_.insert(name).second) spdlog::warn("clip player: no clip \"{}\"", name);
}

bool ClipPlayer::hasClip(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> ClipPlayer::clipNames() const {
    std::vector<std::string> out;
    for (const auto& e : clips_) out.push_back(e.clip.name);
    return out;
}

bool ClipPlayer::play(std::string_view name) {
    std::string n = name.empty() ? defaultClip_ : std::string(name);
    Entry* e = find(n);
    if (!e) {
        warnOnce(n);
        return false;
    }
    for (auto& other : clips_)
        if (&other != e) other.playing = false;
    // A clip that ran to its end is no longer playing, so playing it again restarts it.
    if (!e->playing) {
        e->time = e->speed < 0 ? e->clip.length : 0;
        e->playing = true;
        e->fresh = true;
    }
    lastPlayed_ = n;
    return true;
}

void ClipPlayer::stop() {
    for (auto& e : clips_) e.playing = false;
}

void ClipPlayer::stop(std::string_view name) {
    if (Entry* e = find(name)) e->playing = false;
}

bool ClipPlayer::isPlaying() const {
    for (const auto& e : clips_)
        if (e.playing) return true;
    return false;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    const Entry* e = find(name);
    return e && e->playing;
}

float ClipPlayer::speed(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) warnOnce(std::string(name));
    return e ? e->speed : 0;
}

void ClipPlayer::setSpeed(std::string_view name, float s) {
    Entry* e = find(name);
    if (!e) {
        warnOnce(std::string(name));
        return;
    }
    // A NaN or infinite speed would spoil the stored time at the next update, so the old speed
    // stays.
    if (std::isfinite(s)) e->speed = s;
}

float ClipPlayer::time(std::string_view name) const {
    const Entry* e = find(name);
    return e ? e->time : 0;
}

void ClipPlayer::setTime(std::string_view name, float seconds) {
    Entry* e = find(name);
    if (!e) {
        warnOnce(std::string(name));
        return;
    }
    if (!std::isfinite(seconds)) return;
    // Looping clips wrap the time and others clamp it. For length 2, -0.5 becomes -0.5 - 2 *
    // floor(-0.25) = 1.5.
    e->time = e->clip.wrap == WrapMode::Loop ? seconds - e->clip.length * std::floor(seconds / e->clip.length)
                                             : std::clamp(seconds, 0.0f, e->clip.length);
}

float ClipPlayer::length(std::string_view name) const {
    const Entry* e = find(name);
    return e ? e->clip.length : 0;
}

// The start of a span is excluded unless `fresh`, and its end is included, so an event on the
// border of two updates fires once. Moving 0.2 to 0.5 and then 0.5 to 0.8, an event at 0.5 fires
// in the first step only. Backward spans mirror the tests.
void ClipPlayer::collectEvents(const Entry& e, float from, float to, bool fresh) {
    for (const auto& ev : e.clip.events) {
        bool hit = to >= from ? ((fresh ? ev.time >= from : ev.time > from) && ev.time <= to)
                              : ((fresh ? ev.time <= from : ev.time < from) && ev.time >= to);
        if (hit) events_.push_back({ev.op, ev.arg, -1, e.clip.name});
    }
}

void ClipPlayer::update(float dt) {
    // Cleared before the early return, so a disabled player does not report the previous update's
    // events again.
    events_.clear();
    if (!enabled_ || !std::isfinite(dt) || dt <= 0) return;
    for (auto& e : clips_) {
        if (!e.playing) continue;
        const float len = e.clip.length;
        float step = dt * e.speed;
        float from = e.time;
        float to = from + step;
        if (e.clip.wrap == WrapMode::Once) {
            // The time stops exactly at the clip's end, or at its start when running backwards, so
            // the final pose can still be sampled after playing goes false.
            float clamped = std::clamp(to, 0.0f, len);
            collectEvents(e, from, clamped, e.fresh);
            e.time = clamped;
            if ((step > 0 && to >= len) || (step < 0 && to <= 0)) e.playing = false;
        } else if (step != 0) {
            // Walk the span one loop at a time so each loop calls its events.
            float remaining = std::fabs(step);
            float dir = step > 0 ? 1.0f : -1.0f;
            bool fresh = e.fresh;
            int guard = 0;
            // With length 1, time 0.8 and a step of 0.5, the first pass covers 0.8 to 1 and the
            // second 0 to 0.3. The guard ends the loop for a zero-length clip, where `room` is 0
            // and `remaining` would never shrink.
            while (remaining > 0 && guard++ < 10000) {
                float edge = dir > 0 ? len : 0;
                float room = std::fabs(edge - from);
                if (remaining < room) {
                    collectEvents(e, from, from + dir * remaining, fresh);
                    from += dir * remaining;
                    remaining = 0;
                } else {
                    collectEvents(e, from, edge, fresh);
                    remaining -= room;
                    from = dir > 0 ? 0 : len;
                    fresh = true;  // the wrapped-to start belongs to the next loop
                }
            }
            e.time = from;
        }
        if (step != 0) e.fresh = false;
    }
    // Callbacks run after the loop over clips_, so a callee may play or add clips without
    // disturbing that iteration.
    if (callback_)
        for (const auto& ev : events_) callback_(ev.op, ev.arg);
}

ClipSample ClipPlayer::sample(std::string_view name) const {
    ClipSample s;
    const Entry* e = find(name);
    if (!e) return s;
    s.hasPosition = e->clip.positionAt(e->time, s.position);
    s.hasRotation = e->clip.rotationAt(e->time, s.rotation);
    for (const auto& [bone, keys] : e->clip.bones) {
        Quat q;
        // Bones for which boneAt() gives no rotation are left out of the sample.
        if (e->clip.boneAt(bone, e->time, q)) s.bones[bone] = q;
    }
    return s;
}

ClipSample ClipPlayer::sample() const {
    for (const auto& e : clips_)
        if (e.playing) return sample(e.clip.name);
    // With nothing playing, the last played clip still supplies a pose at the time where it
    // stopped.
    return sample(lastPlayed_);
}

}  // namespace engine
