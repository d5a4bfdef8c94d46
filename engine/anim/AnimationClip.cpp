#include "engine/anim/AnimationClip.h"

#include <cmath>

namespace engine {

namespace {

// Index of the last key at or before t, keys sorted by t; -1 when t is before the first key.
template <class Key>
int keyBefore(const std::vector<Key>& keys, float t) {
    int lo = -1;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        if (keys[i].t <= t) lo = i;
        else break;
    }
    return lo;
}

Quat nlerpShortest(const Quat& a, const Quat& b, float w) {
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, clamp01(w)));
}

}  // namespace

void AnimationClip::rootRateAt(float t, Vec3& vel, float& trn) const {
    if (!hasRootMotion) {
        vel = Vec3(0);
        trn = 0;
        return;
    }
    if (rootKeys.empty()) {
        vel = velocity;
        trn = turn;
        return;
    }
    int i = keyBefore(rootKeys, t);
    if (i < 0) {
        vel = rootKeys.front().velocity;
        trn = rootKeys.front().turn;
        return;
    }
    if (i + 1 >= static_cast<int>(rootKeys.size())) {
        vel = rootKeys.back().velocity;
        trn = rootKeys.back().turn;
        return;
    }
    const auto& a = rootKeys[i];
    const auto& b = rootKeys[i + 1];
    float span = b.t - a.t;
    float w = span > 0 ? (t - a.t) / span : 0;
    vel = lerp(a.velocity, b.velocity, w);
    trn = lerp(a.turn, b.turn, w);
}

bool AnimationClip::boneRotationAt(const std::string& bone, float t, Quat& out) const {
    auto it = bones.find(bone);
    if (it == bones.end() || it->second.empty()) return false;
    const auto& keys = it->second;
    int i = keyBefore(keys, t);
    if (i < 0) out = keys.front().rotation;
    else if (i + 1 >= static_cast<int>(keys.size())) out = keys.back().rotation;
    else {
        float span = keys[i + 1].t - keys[i].t;
        out = nlerpShortest(keys[i].rotation, keys[i + 1].rotation, span > 0 ? (t - keys[i].t) / span : 0);
    }
    return true;
}

float AnimationClip::clipPosition(float n) const {
    if (loop) {
        float f = n - std::floor(n);
        // Exactly at a loop boundary past the first pass the pose is the end pose, not the start.
        if (f == 0 && n > 0) return 1;
        return f;
    }
    return clamp01(n);
}

}  // namespace engine
