/*
 * Declares a loader that walks one parsed controller document, and an event argument reader that
 * other code can call with its own JsonReader. load drives the private read methods, which share
 * one controller under construction and one error list owned by the caller.
 */
#pragma once
// Turns a controller document into an AnimatorController, checking it as a compiler would.
#include "engine/anim/AnimatorController.h"
#include "engine/core/JsonReader.h"

namespace engine {

class ControllerLoader {
public:
    ControllerLoader(const std::string& file, std::filesystem::path baseDir, ErrorList& errors);
    // Meant for one call per loader: c_ is made in the constructor, so a second call would add to
    // the same controller.
    std::shared_ptr<AnimatorController> load(const nlohmann::json& doc);

private:
    void readParameters(const nlohmann::json& j, const std::string& path);
    // Takes a reader so that clips from a separate file are reported under that file's name.
    void readClips(JsonReader& r, const nlohmann::json& j, const std::string& path);
    void readClip(JsonReader& r, const nlohmann::json& j, const std::string& path, AnimationClip& clip);
    void readClipFile(const std::string& rel, const std::string& path);
    void readEvents(JsonReader& r, const nlohmann::json& obj, const std::string& path, std::vector<AnimEventDef>& out);
    void readLayer(const nlohmann::json& j, const std::string& path, LayerDef& layer);
    void readStateShell(const nlohmann::json& j, const std::string& path, const LayerDef& layer, StateDef& s);
    void readMotion(const nlohmann::json& j, const std::string& path, Motion& m);
    bool readTransition(const nlohmann::json& j, const std::string& path, const LayerDef& layer, bool anyState,
                        Transition& t);
    int floatParameter(const nlohmann::json& j, const std::string& path);
    int resolveState(const LayerDef& layer, const std::string& name, const std::string& path);

    JsonReader r_;
    std::filesystem::path baseDir_;
    // Held by reference, so the caller's list must outlive the loader.
    ErrorList& errors_;
    std::shared_ptr<AnimatorController> c_;
};

// An event argument: an integer, a number or a string.
bool readEventArg(const JsonReader& r, const nlohmann::json& obj, const std::string& path, const char* key, EventArg& out);

}  // namespace engine
