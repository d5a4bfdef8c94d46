#pragma once
// A snapshot of one layer's playing state, safe to keep after the controller changes.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct StateInfo {
    bool valid = false;      // false for a layer without states, or nextState() outside a transition
    std::string fullName;    // e.g. "Base Layer.PunchCombo.Punch1"
    std::string shortName;   // e.g. "Punch1"
    std::string tag;
    float normalizedTime = 0;  // 0 at the start, 1 at the end of the first pass, 1.5 halfway through the second loop
    float length = 0;          // seconds of the motion at speed 1 (blend trees: weighted by child weights)
    float speed = 1;           // state speed times its speed parameter (not the animator's playback speed)
    std::vector<std::string> names;  // every name the state answers to

    // Full name or a trailing part of it: "PunchCombo.Punch1" and "Punch1" both match
    // "Base Layer.PunchCombo.Punch1".
    bool isName(std::string_view n) const {
        for (const auto& s : names)
            if (s == n) return true;
        return false;
    }
    bool isTag(std::string_view t) const { return valid && tag == t; }
};

}  // namespace engine
