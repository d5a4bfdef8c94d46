#pragma once
// The bone set every animator clip keys and every primitive figure is built from.
#include <array>
#include <string_view>

namespace engine {

inline constexpr std::array<std::string_view, 11> kStandardBones = {
    "Hips",          "Spine",         "Head",          "LeftUpperArm", "LeftLowerArm", "RightUpperArm",
    "RightLowerArm", "LeftUpperLeg",  "LeftLowerLeg",  "RightUpperLeg", "RightLowerLeg"};

inline bool isStandardBone(std::string_view name) {
    for (auto b : kStandardBones)
        if (b == name) return true;
    return false;
}

}  // namespace engine
