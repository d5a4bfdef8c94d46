#pragma once
// Small value types shared by controller assets, per-object animator state and the legacy clip player.
#include "engine/core/Math.h"
#include "engine/core/NameMap.h"

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {

// The optional argument an animation event passes to its operation: nothing, an int, a float or a string.
using EventArg = std::variant<std::monostate, int, float, std::string>;

// How a scene-object wrapper hears about events: the operation's name and its argument.
using EventCallback = std::function<void(const std::string& op, const EventArg& arg)>;

// An event as authored: fires when playback crosses `time` (normalized 0..1 on animator clips and
// states, seconds on legacy clips).
struct AnimEventDef {
    float time = 0;
    std::string op;
    EventArg arg;
};

// An event that fired during one evaluation, in firing order.
struct AnimEventCall {
    std::string op;
    EventArg arg;
    int layer = -1;          // animator layer, -1 for the legacy player
    std::string source;      // full state name (animator) or clip name (legacy)
};

// Local rotation per bone name; bones nobody keyed stay at identity.
using BonePose = NameMap<Quat>;

// Movement the animation asks of the character during one evaluation.
struct RootDelta {
    Vec3 localDisplacement{0, 0, 0};  // in the character's own frame (+z forward)
    float turnDegrees = 0;            // about the character's up axis
};

}  // namespace engine
