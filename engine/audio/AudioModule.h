#pragma once
// Sound for a running world: the clip library of <dataDir>/audio, the mixer every AudioSource plays
// through, and in a window the SDL device that hears it. Headless runs have no device: sources
// still play, time out and report isPlaying() exactly as they would with speakers.
//
// Clip fields in components and game code are AssetRef<const AudioClip> (alias AudioClipRef): the
// data names the clip ("LevelResult") and the loader installed here finds it in the library. A name
// with no file behind it, or a file that cannot be read, is a load error that names the clip.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;
class Console;

using AudioClipRef = AssetRef<const AudioClip>;

class AudioModule : public Module {
public:
    // `windowed` opens the default output device; when it cannot open the game plays silently.
    AudioModule(std::filesystem::path audioFolder, bool windowed);
    ~AudioModule() override;
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;

    AudioLibrary& library() { return library_; }
    AudioMixer& mixer() { return mixer_; }
    bool hasDevice() const { return device_ && device_->isOpen(); }

    // The menu's sound switch: silences the output, sources keep their clocks.
    void setMuted(bool muted) { mixer_.setMuted(muted); }
    bool muted() const { return mixer_.muted(); }

    // `sound on|off` and the expressions audio.muted, audio.playing PATH (the AudioSource on the
    // object at PATH plays its clip) and audio.time PATH (seconds into it).
    void addConsoleCommands(Console& console);

    // A clip by name for code that plays sounds by hand; nullptr and `error` set when there is none.
    ClipPtr findClip(const std::string& name, std::string& error);

    // Advances the mixer by the real (unscaled) frame time after the frame's behaviours ran, so a
    // sound started this frame counts this frame's time, and a paused game (time scale 0) still
    // plays its music and jingles.
    void endFrame(World& w) override;

    // Sources join while enabled on an active object; the module pushes their field values to
    // their channels every frame (the console's `set` writes fields directly).
    void addSource(AudioSource* s);
    void removeSource(AudioSource* s);
    const std::vector<AudioSource*>& sources() const { return sources_; }

private:
    AudioLibrary library_;
    AudioMixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioSource*> sources_;
};

// The audio module of `w`; throws std::logic_error when it is not installed.
AudioModule& audio(World& w);

// Registers AudioSource and installs the clip loader (idempotent).
void registerAudioComponents();

}  // namespace engine
