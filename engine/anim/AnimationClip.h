#pragma once
// One animator clip: its length, looping, root motion and keyed bone rotations.
// Every key time on an animator clip is normalized (0 = start, 1 = end), so a clip can be
// stretched by editing its length alone.
#include "engine/anim/AnimTypes.h"

#include <string>
#include <vector>

namespace engine {

struct RootMotionKey {
    float t = 0;                 // normalized
    Vec3 velocity{0, 0, 0};      // units per second of clip time, character frame
    float turn = 0;              // degrees per second of clip time
};

struct BoneKey {
    float t = 0;                 // normalized
    Quat rotation = identityQuat();
};

struct AnimationClip {
    std::string name;
    float length = 1;            // seconds, > 0
    bool loop = false;
    bool hasRootMotion = false;  // false: the clip leaves the character's root alone
    Vec3 velocity{0, 0, 0};      // constant root velocity, used when there are no keys
    float turn = 0;              // constant turn rate, used when there are no keys
    std::vector<RootMotionKey> rootKeys;            // sorted by t
    std::map<std::string, std::vector<BoneKey>> bones;  // sorted by t per bone
    std::vector<AnimEventDef> events;               // normalized times

    // Root velocity and turn rate at normalized clip position `t` (0..1).
    void rootRateAt(float t, Vec3& velocity, float& turn) const;
    // Rotation of `bone` at `t`; false when the clip does not key that bone.
    bool boneRotationAt(const std::string& bone, float t, Quat& out) const;
    // Folds an ever-growing normalized state time into the clip's 0..1 range (wraps when
    // looping, clamps otherwise).
    float clipPosition(float normalizedTime) const;
};

}  // namespace engine
