#pragma once
// A loaded animation controller asset: parameters, layers of state machines and the clips they play.
// Immutable once loaded and shared by every animator that uses it; per-object playback lives in
// AnimatorState.
#include "engine/anim/AnimationClip.h"
#include "engine/core/ErrorList.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class ParamType { Float, Int, Bool, Trigger };

inline const char* paramTypeName(ParamType t) {
    switch (t) {
        case ParamType::Float: return "float";
        case ParamType::Int: return "int";
        case ParamType::Bool: return "bool";
        case ParamType::Trigger: return "trigger";
    }
    return "?";
}

struct ParameterDef {
    std::string name;
    ParamType type = ParamType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEquals };

struct Condition {
    int parameter = -1;  // index into parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;  // Greater/Less/Equals/NotEquals (int parameters compare against its integer value)
};

struct Transition {
    int target = -1;  // state index in the same layer
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;               // normalized time of the source state
    float duration = 0;               // cross-fade length in seconds of animator time
    float offset = 0;                 // normalized time the target starts at
    bool canTransitionToSelf = true;  // any-state transitions only
};

enum class MotionKind { None, Clip, Blend1D, Blend2DSimpleDirectional, Blend2DFreeform };

struct BlendChild {
    int clip = -1;
    float threshold = 0;   // 1D
    Vec2 position{0, 0};   // 2D
};

struct Motion {
    MotionKind kind = MotionKind::None;
    int clip = -1;        // MotionKind::Clip
    int paramX = -1;      // blend parameter (1D and 2D)
    int paramY = -1;      // second blend parameter (2D)
    std::vector<BlendChild> children;  // 1D: sorted by threshold
};

struct StateDef {
    std::string fullName;   // "Layer.Machine.State" or "Layer.State"
    std::string shortName;  // the last segment (may itself contain dots, e.g. "slash2.5")
    std::vector<std::string> nameSuffixes;  // every trailing segment path, longest first
    std::string tag;
    float speed = 1;
    int speedParameter = -1;  // float parameter multiplying speed, -1 = none
    Motion motion;
    std::vector<AnimEventDef> events;  // normalized state time
    std::vector<Transition> transitions;

    // True for the full name and for any trailing part of it made of whole segments:
    // "Base Layer.PunchCombo.Punch1" answers to "PunchCombo.Punch1" and "Punch1".
    bool isName(std::string_view name) const;
};

enum class LayerBlending { Override, Additive };

struct LayerDef {
    std::string name;
    float defaultWeight = 1;
    bool ikPass = false;
    LayerBlending blending = LayerBlending::Override;
    int defaultState = -1;  // -1 only when the layer has no states
    std::vector<StateDef> states;
    std::vector<Transition> anyStateTransitions;

    // Index of the state answering to `name` (see StateDef::isName); the first when several do.
    int findState(std::string_view name) const;
};

class AnimatorController;

struct ControllerLoadResult {
    std::shared_ptr<const AnimatorController> controller;  // null when errors is not empty
    ErrorList errors;                                       // each "file: /json/path: what is wrong"
    bool ok() const { return controller != nullptr; }
};

class AnimatorController {
public:
    static constexpr int kFormatVersion = 1;

    // Reads a controller file (and the clip files it names, relative to its own folder).
    // Never throws: every mistake found becomes one entry in `errors`.
    static ControllerLoadResult loadFile(const std::filesystem::path& path);
    // Same, from an already parsed document; `fileLabel` names it in messages and `baseDir`
    // resolves its clip files.
    static ControllerLoadResult loadJson(const nlohmann::json& doc, const std::string& fileLabel,
                                         const std::filesystem::path& baseDir);

    const std::string& name() const { return name_; }
    const std::vector<ParameterDef>& parameters() const { return parameters_; }
    const std::vector<LayerDef>& layers() const { return layers_; }
    const std::vector<AnimationClip>& clips() const { return clips_; }

    int parameterIndex(std::string_view name) const;  // -1 when unknown
    int clipIndex(std::string_view name) const;       // -1 when unknown

private:
    friend class ControllerLoader;
    std::string name_;
    std::vector<ParameterDef> parameters_;
    std::vector<LayerDef> layers_;
    std::vector<AnimationClip> clips_;
    std::unordered_map<std::string, int> parameterIndex_;
    std::unordered_map<std::string, int> clipIndex_;
};

}  // namespace engine
