#pragma once
// Clips of the legacy clip player: keyed position and rotation of the object itself (a camera
// move, a lid opening), optional bone rotations, and cue-point events. Key and event times are in
// seconds from the clip's start.
#include "engine/anim/AnimTypes.h"
#include "engine/core/ErrorList.h"

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class WrapMode {
    Once,  // stops at the end (or at the start when playing backwards) and keeps that pose
    Loop,  // wraps around for as long as it plays
};

struct Vec3Key {
    float time = 0;
    Vec3 value{0, 0, 0};
};

struct QuatKey {
    float time = 0;
    Quat value = identityQuat();
};

struct LegacyClip {
    std::string name;
    float length = 1;  // seconds, > 0
    WrapMode wrap = WrapMode::Once;
    float speed = 1;   // initial playback speed of the clip
    std::vector<Vec3Key> position;  // local position of the object, sorted by time
    std::vector<QuatKey> rotation;  // local rotation of the object, sorted by time
    std::map<std::string, std::vector<QuatKey>> bones;
    std::vector<AnimEventDef> events;  // seconds, sorted

    bool positionAt(float time, Vec3& out) const;  // false when the clip keys no position
    bool rotationAt(float time, Quat& out) const;  // false when the clip keys no rotation
    bool boneAt(const std::string& bone, float time, Quat& out) const;
};

struct LegacyClipFile {
    std::vector<LegacyClip> clips;
    std::string defaultClip;        // played by play() without a name; the first clip if not given
    bool playAutomatically = true;  // the wrapper plays the default clip when the component is enabled
    ErrorList errors;  // each "file: /json/path: what is wrong"
    bool ok() const { return errors.empty(); }
};

LegacyClipFile loadLegacyClips(const std::filesystem::path& path);
LegacyClipFile loadLegacyClipsJson(const nlohmann::json& doc, const std::string& fileLabel);

}  // namespace engine
