/*
 * Ties sound to a world: it owns the clip library, the mixer and, in a window, the output device,
 * and it serves named clips to the asset system. Enabled sources register themselves here; at the
 * end of each frame their fields are pushed to their channels before the mixer advances. The list
 * of live modules lets the one global clip loader find a module at call time, so module lifetimes
 * and that list must stay in step.
 */
#include "engine/audio/AudioModule.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

// The loader is one global function per asset type, but modules come and go with worlds (tests
// make many). The loader asks the current world first and falls back to the newest live module.
std::vector<AudioModule*>& liveModules() {
    static std::vector<AudioModule*> v;
    return v;
}

AudioModule* loaderModule() {
    // Asking the current world first keeps worlds apart when several modules with different
    // folders are alive.
    if (World* w = World::current())
        if (auto* m = w->module<AudioModule>()) return m;
    auto& v = liveModules();
    return v.empty() ? nullptr : v.back();
}

void installClipLoader() {
    // Captures nothing and looks the module up on each call, so the loader stays usable after the
    // module that installed it is gone.
    setAssetLoader<const AudioClip>([](const std::string& name, std::string& err) -> std::shared_ptr<const AudioClip> {
        AudioModule* m = loaderModule();
        if (!m) {
            err = "cannot load sound \"" + name + "\": the audio module is not installed";
            return nullptr;
        }
        return m->findClip(name, err);
    });
}

}  // namespace

AudioModule::AudioModule(std::filesystem::path audioFolder, bool windowed) : library_(std::move(audioFolder)) {
    liveModules().push_back(this);
    installClipLoader();
    if (windowed) {
        device_ = std::make_unique<AudioDevice>();
        // The mixer gets the device only once it has opened; otherwise its output stays null and
        // it just keeps time.
        if (device_->open()) mixer_.setOutput(device_.get());
        else log::warn("no sound device: the game plays silently");
    }
}

AudioModule::~AudioModule() {
    // Sources outlive the module only while the world tears down; cut them loose first.
    sources_.clear();
    // The mixer holds a plain pointer to the device, so it is detached before the device closes.
    mixer_.setOutput(nullptr);
    if (device_) device_->close();
    auto& v = liveModules();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

ClipPtr AudioModule::findClip(const std::string& name, std::string& error) {
    if (!AudioLibrary::isValidName(name)) {
        error = "sound \"" + name + "\": a clip name is letters, digits, '_' and '-'";
        return nullptr;
    }
    std::error_code ec;
    const auto& dir = library_.folder();
    // Checked ahead of the library so that a missing file gives a short message here and leaves no
    // failed entry in the library's cache or error list.
    if (!std::filesystem::exists(dir / (name + ".wav"), ec) && !std::filesystem::exists(dir / (name + ".json"), ec)) {
        error = "no sound \"" + name + "\" in " + dir.string();
        return nullptr;
    }
    // get() answers with a silent clip even for a broken file, so a longer error list is the sign
    // of failure. Only the messages added by this call are joined into `error`.
    const size_t before = library_.errors().size();
    ClipPtr clip = library_.get(name);
    if (library_.errors().size() > before) {
        error = "sound \"" + name + "\": ";
        for (size_t i = before; i < library_.errors().size(); ++i) error += (i > before ? "; " : "") + library_.errors()[i];
        return nullptr;
    }
    return clip;
}

void AudioModule::endFrame(World& w) {
    // Fields go out before time moves, so a volume or loop change made this frame already shapes
    // this frame's samples.
    for (AudioSource* s : sources_) s->sync();
    mixer_.advance(w.time().unscaledDeltaTime());
}

void AudioModule::addSource(AudioSource* s) {
    // Adding twice has no effect, which keeps a source from being synced more than once a frame.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioModule::removeSource(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

void AudioModule::addConsoleCommands(Console& console) {
    console.addCommand("sound", [this](Console&, const std::string& a, std::string& err) {
        // The comma operator sets the message and then returns false; the handlers below use the
        // same form.
        if (a != "on" && a != "off") return err = "sound needs on|off", false;
        setMuted(a == "off");
        return true;
    });
    console.addExpression("audio.", [this](Console& c, const std::string& rest, Json& out, std::string& err) {
        std::string what = rest, path;
        // Splits at the first space only, so "playing Hud/Main Menu" keeps "Hud/Main Menu" whole
        // as the path.
        if (size_t sp = rest.find(' '); sp != std::string::npos) what = rest.substr(0, sp), path = rest.substr(sp + 1);
        if (what == "muted") return out = muted(), true;
        if (what != "playing" && what != "time") return err = "unknown audio expression \"audio." + what + "\"", false;
        Object* o = c.resolveObject(path, err);
        if (!o) return false;
        auto* s = o->getComponent<AudioSource>();
        if (!s) return err = "\"" + path + "\" has no AudioSource", false;
        if (what == "playing") out = s->isPlaying();
        else out = s->playbackTime();
        return true;
    });
}

AudioModule& audio(World& w) {
    auto* m = w.module<AudioModule>();
    if (!m) throw std::logic_error("the audio module is not installed");
    return *m;
}

void registerAudioComponents() {
    TypeRegistry::add<AudioSource>("AudioSource");
    // Scenes may be read before a module exists (tools, tests); the loader then says so by name.
    if (!AssetLoader<const AudioClip>::fn()) installClipLoader();
}

}  // namespace engine
