#pragma once
// The scene component for the legacy clip player: named clips from one clip file, one playing at a
// time, applied to the object's local position and rotation, with cue points sent as messages.
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <string_view>

namespace engine {

class Animation : public Component {
public:
    // Fields (scene data).
    AssetRef<const LegacyClipFile> clips;  // data/anim/<name>.json, a legacy clip file
    bool playAutomatically = true;         // play the default clip whenever the component is enabled
    std::string defaultClip;               // empty: the clip file's default
    bool updateRealTime = false;           // advance on unscaled time

    static void describe(Describe<Animation>& d);

    bool play(std::string_view name = {});  // empty: the default clip
    bool isPlaying(std::string_view name) const { return player_.isPlaying(name); }
    bool isPlaying() const { return player_.isPlaying(); }
    void stop() { player_.stop(); }
    void stop(std::string_view name) { player_.stop(name); }
    bool hasClip(std::string_view name) const { return player_.hasClip(name); }
    float speed(std::string_view name) const { return player_.speed(name); }
    void setSpeed(std::string_view name, float s) { player_.setSpeed(name, s); }
    float time(std::string_view name) const { return player_.time(name); }
    void setTime(std::string_view name, float seconds) { player_.setTime(name, seconds); }
    float length(std::string_view name) const { return player_.length(name); }

    // One frame: advances the playing clip, poses the object, sends the cue points it passed.
    // The module calls this with the frame's (scaled or unscaled) delta.
    void update(float dt);
    const ClipPlayer& player() const { return player_; }
    const BonePose& bonePose() const { return bones_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void syncClips();
    void opPlay(std::string name) { play(name); }
    void opStop() { stop(); }

    ClipPlayer player_;
    std::shared_ptr<const LegacyClipFile> loaded_;
    BonePose bones_;
    bool applying_ = false;  // a clip played since the last update: its pose is still ours to apply
};

}  // namespace engine
