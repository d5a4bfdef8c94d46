#pragma once
// The legacy clip player: a set of named clips on one object, one playing at a time, each with its
// own speed (0 holds the pose, negative plays backwards). Drives camera moves, lids and cutters,
// and calls cue-point events.
#include "engine/anim/LegacyClip.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

struct ClipSample {
    bool hasPosition = false;
    bool hasRotation = false;
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
    BonePose bones;  // only the bones the clip keys
};

class ClipPlayer {
public:
    void addClip(LegacyClip clip);  // replaces a clip of the same name
    // Adds every clip of a clip file; on any error nothing is added and the errors are returned.
    ErrorList loadFile(const std::filesystem::path& path);
    void addClips(const LegacyClipFile& file);

    bool hasClip(std::string_view name) const;
    std::vector<std::string> clipNames() const;
    const std::string& defaultClip() const { return defaultClip_; }
    void setDefaultClip(std::string name) { defaultClip_ = std::move(name); }
    bool playAutomatically() const { return playAutomatically_; }
    void setPlayAutomatically(bool p) { playAutomatically_ = p; }

    // Plays `name` (empty: the default clip) and stops the others. A clip that was not playing
    // starts from its beginning, or from its end when its speed is negative; one already playing
    // keeps its time, so changing the speed and calling play again turns it round where it is.
    bool play(std::string_view name = {});
    void stop();
    void stop(std::string_view name);
    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;

    float speed(std::string_view name) const;
    void setSpeed(std::string_view name, float speed);
    float time(std::string_view name) const;  // seconds
    void setTime(std::string_view name, float seconds);
    float length(std::string_view name) const;

    // Advances the playing clip by dt × its speed and gathers the events it passed.
    void update(float dt);
    const std::vector<AnimEventCall>& events() const { return events_; }
    void setEventCallback(EventCallback cb) { callback_ = std::move(cb); }

    ClipSample sample(std::string_view name) const;  // pose of that clip at its current time
    ClipSample sample() const;                       // pose of the playing clip (or last played)

    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

private:
    struct Entry {
        LegacyClip clip;
        float time = 0;
        float speed = 1;
        bool playing = false;
        bool fresh = false;  // just started: events at the starting time fire
    };
    Entry* find(std::string_view name);
    const Entry* find(std::string_view name) const;
    void warnOnce(const std::string& name) const;
    void collectEvents(const Entry& e, float from, float to, bool wrapped);

    std::vector<Entry> clips_;
    std::string defaultClip_;
    std::string lastPlayed_;
    bool playAutomatically_ = true;
    bool enabled_ = true;
    std::vector<AnimEventCall> events_;
    EventCallback callback_;
    mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
