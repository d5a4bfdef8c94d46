#pragma once
// A sound on an object: one clip with volume and loop, plus overlapping one-shots.
//
// Like the editor-made sources the game was designed with: `playOnAwake` starts the clip each time
// the source becomes enabled on an active object; disabling the source (or its object) stops
// everything it plays; `mute` silences it without stopping its clock. Field values are pushed to
// the channel whenever the source is played and once per frame, so `set` from the console and
// writes from game code both take effect.
#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    static void describe(Describe<AudioSource>& d);

    // Starts the clip from the beginning (also when it already plays). Nothing sounds while the
    // source is disabled or the world has no audio module.
    void play();
    // Plays `c` once over whatever sounds; volumeScale multiplies the source volume (0..4).
    void playOneShot(const ClipPtr& c, float volumeScale = 1.0f);
    void playOneShot(const AudioClipRef& c, float volumeScale = 1.0f) { playOneShot(c.ptr, volumeScale); }
    void stop();
    // True from play() for the clip's length (for ever when looping), then false.
    bool isPlaying() const { return channel_.isPlaying(); }
    // The clip or any one-shot is sounding.
    bool isAnyPlaying() const { return channel_.isAnyPlaying(); }
    double playbackTime() const { return channel_.time(); }

    // A different clip stops the one playing.
    void setClip(const AudioClipRef& c);
    void setClip(const ClipPtr& c);
    const ClipPtr& clipPtr() const { return clip.ptr; }
    float getVolume() const { return volume; }
    void setVolume(float v);
    void setLoop(bool l);
    void setMute(bool m);

    // Pushes the fields to the channel (the module calls this every frame).
    void sync();

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    bool attach();
    AudioChannel channel_;
    AudioModule* module_ = nullptr;
};

}  // namespace engine
