/*
 * Poses a figure's skeleton and hands the result out in several forms: boxes, a sphere and
 * capsules to draw, joint frames for the skinned mesh, and world matrices by number or by name.
 * They all start from poseFrames, which chains the bone rotations from the hips outward and then
 * applies the IK goals, working in figure space with the origin between the feet. The public
 * functions differ in the order they list the joints and in whether `root` is multiplied in:
 * figureJointFrames leaves it out, while the draw items and the bone matrices include it.
 */
#include "engine/present/FigureBuilder.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Arms hang a little away from the body when standing, so they do not sink into the torso.
constexpr float kArmSplayDeg = 6.0f;

Mat4 translation(const Vec3& p) { return glm::translate(Mat4(1.0f), p); }
Mat4 rotationOf(const Quat& q) { return glm::mat4_cast(q); }
Vec3 originOf(const Mat4& m) { return Vec3(m[3]); }

// Shortest rotation turning unit vector a onto unit vector b.
Quat fromTo(const Vec3& a, const Vec3& b) {
    float d = glm::dot(a, b);
    if (d > 0.99999f) return identityQuat();
    // Opposite vectors have a zero cross product, so the half turn needs some other axis at right
    // angles to a; z replaces x as helper when a itself lies along x.
    if (d < -0.99999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
        if (glm::length(axis) < 1e-4f) axis = glm::cross(Vec3(0, 0, 1), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    // Adding 1 to the cosine and normalising gives the half-angle quaternion without trigonometry.
    // Turning +z onto +x: d = 0 and c = (0, 1, 0), so (1, 0, 1, 0) normalises to a quarter turn
    // about y.
    Vec3 c = glm::cross(a, b);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

// A frame at `at` whose -y runs along `down` and whose +z leans towards `forward`.
Mat4 limbFrame(const Vec3& at, const Vec3& down, const Vec3& forward) {
    Vec3 y = -glm::normalize(down);
    // Removing the share of `forward` along y leaves z square to the limb. A limb lying along
    // `forward` leaves nothing to normalise, so a cross product supplies z.
    Vec3 z = forward - glm::dot(forward, y) * y;
    if (glm::length(z) < 1e-4f) z = glm::cross(Vec3(1, 0, 0), y);
    z = glm::normalize(z);
    // This operand order keeps the frame right-handed; swapped, it would mirror the limb. Down (0,
    // -1, 0) with forward (0, 0, 1) gives the identity rotation.
    Vec3 x = glm::cross(y, z);
    Mat4 m(1.0f);
    m[0] = Vec4(x, 0);
    m[1] = Vec4(y, 0);
    m[2] = Vec4(z, 0);
    m[3] = Vec4(at, 1);
    return m;
}

// The texture name is borrowed from the Figure, so a Look must not outlive it.
struct Look {
    Color color;
    const std::string* texture;
};

// Joint frames in figure space; index 0 is the left side, 1 the right.
struct Frames {
    Mat4 hips, spine, head, upperArm[2], lowerArm[2], upperLeg[2], lowerLeg[2];
};

// `shared` wins over `bones` when set. A bone without an entry gets the identity, which is its
// standing pose.
Quat boneRotation(const FigurePoseInput& pose, const char* name) {
    const auto& bones = pose.shared ? *pose.shared : pose.bones;
    auto it = bones.find(name);
    return it == bones.end() ? identityQuat() : glm::normalize(it->second);
}

// Two-bone leg reaching for `target` (figure space), knee bending towards +z.
void reachLeg(Frames& f, int side, const Vec3& target, float upperLen, float lowerLen) {
    Vec3 hip = originOf(f.upperLeg[side]);
    Vec3 toTarget = target - hip;
    float reach = glm::length(toTarget);
    // A target on the hip itself gives no direction, so the leg stays as animated.
    if (reach < 1e-4f) return;
    Vec3 dir = toTarget / reach;
    // Keeps the triangle solvable: two 0.44 m bones reach from 0.001 to 0.879 m. A farther target
    // leaves the leg almost straight, pointing at it.
    float d = std::clamp(reach, std::abs(upperLen - lowerLen) + 1e-3f, upperLen + lowerLen - 1e-3f);
    // Law of cosines for the angle at the hip. With both bones 0.44 and d = 0.44 the cosine is
    // 0.5, so the thigh stands 60 degrees off the line to the target and the knee lies 0.22 m
    // along it and 0.38 m out.
    float cosHip = std::clamp((upperLen * upperLen + d * d - lowerLen * lowerLen) / (2 * upperLen * d), -1.0f, 1.0f);
    Vec3 bendRef = Vec3(f.hips[2]);  // the hips' forward: knees bend that way
    // Only the part of the hips' forward square to the leg's line may push the knee out, or the
    // thigh would change length. A leg reaching straight forward has no such part and falls back
    // to +z.
    Vec3 bend = bendRef - glm::dot(bendRef, dir) * dir;
    bend = glm::length(bend) > 1e-4f ? glm::normalize(bend) : Vec3(0, 0, 1);
    Vec3 knee = hip + dir * (cosHip * upperLen) + bend * (std::sqrt(1 - cosHip * cosHip) * upperLen);
    Vec3 ankle = hip + dir * d;
    f.upperLeg[side] = limbFrame(hip, knee - hip, bendRef);
    f.lowerLeg[side] = limbFrame(knee, ankle - knee, bendRef);
}

// The joint frames of every bone in figure space, after the bone rotations and the IK goals.
// Both the drawing and the attachments read these, so a held object sits where the hand is drawn.
Frames poseFrames(const Figure& fg, const Mat4& root, const FigurePoseInput& pose) {
    const float footY = fg.shoeSize.y;
    // The hips stand as high as shoe and leg together, 0.08 + 0.44 + 0.44 = 0.96 m by default,
    // which puts the soles at y = 0.
    const float hipY = footY + fg.lowerLeg.x + fg.upperLeg.x;
    const float shoulderX = fg.torsoSize.x * 0.5f + fg.upperArm.y * 0.5f;
    const float shoulderY = fg.torsoSize.y - fg.upperArm.y * 0.6f;
    // The floor of 2 cm keeps the legs from crossing when thick thighs meet a narrow pelvis.
    const float legX = std::max(fg.pelvisSize.x * 0.5f - fg.upperLeg.y * 0.5f, 0.02f);
    const float splay = kArmSplayDeg * kDeg2Rad;

    Frames f;
    f.hips = translation({0, hipY, 0}) * rotationOf(boneRotation(pose, "Hips"));
    // The body position must replace the hip joint before the spine and legs are chained from it,
    // or they would stay behind. The hips' rotation is kept.
    if (pose.ik && pose.ik->hasBodyPosition) {
        Vec3 body = Vec3(glm::inverse(root) * Vec4(pose.ik->bodyPosition, 1));
        f.hips[3] = Vec4(body, 1);
    }
    f.spine = f.hips * translation({0, fg.pelvisSize.y * 0.5f, 0}) * rotationOf(boneRotation(pose, "Spine"));
    f.head = f.spine * translation({0, fg.torsoSize.y, 0}) * rotationOf(boneRotation(pose, "Head"));
    const char* upperArms[2] = {"LeftUpperArm", "RightUpperArm"};
    const char* lowerArms[2] = {"LeftLowerArm", "RightLowerArm"};
    const char* upperLegs[2] = {"LeftUpperLeg", "RightUpperLeg"};
    const char* lowerLegs[2] = {"LeftLowerLeg", "RightLowerLeg"};
    for (int s = 0; s < 2; ++s) {
        float side = s == 0 ? -1.0f : 1.0f;  // left is -x
        // The splay is applied outside the bone rotation, so an arm with no rotation still hangs 6
        // degrees out, the left one towards -x and the right one towards +x.
        f.upperArm[s] = f.spine * translation({side * shoulderX, shoulderY, 0}) *
                        rotationOf(glm::angleAxis(side * splay, Vec3(0, 0, 1)) * boneRotation(pose, upperArms[s]));
        f.lowerArm[s] = f.upperArm[s] * translation({0, -fg.upperArm.x, 0}) * rotationOf(boneRotation(pose, lowerArms[s]));
        f.upperLeg[s] = f.hips * translation({side * legX, 0, 0}) * rotationOf(boneRotation(pose, upperLegs[s]));
        f.lowerLeg[s] = f.upperLeg[s] * translation({0, -fg.upperLeg.x, 0}) * rotationOf(boneRotation(pose, lowerLegs[s]));
    }

    if (pose.ik) {
        Mat4 toFigure = glm::inverse(root);
        const IkGoal feet[2] = {IkGoal::LeftFoot, IkGoal::RightFoot};
        for (int s = 0; s < 2; ++s) {
            const IkGoalState& g = (*pose.ik)[feet[s]];
            float w = std::clamp(g.positionWeight, 0.0f, 1.0f);
            if (w <= 0) continue;
            // The weight blends positions of the ankle, not angles: at 0.5 the ankle aims halfway
            // between its animated place and the goal. The goal is therefore where the ankle goes,
            // with the shoe below it.
            Vec3 animated = originOf(f.lowerLeg[s] * translation({0, -fg.lowerLeg.x, 0}));
            Vec3 goal = Vec3(toFigure * Vec4(g.position, 1));
            reachLeg(f, s, glm::mix(animated, goal, w), fg.upperLeg.x, fg.lowerLeg.x);
        }
        const LookAtState& look = pose.ik->lookAt;
        float w = std::clamp(look.weight * look.headWeight, 0.0f, 1.0f);
        if (w > 0) {
            Vec3 headPos = originOf(f.head);
            Vec3 target = Vec3(toFigure * Vec4(look.position, 1));
            if (glm::length(target - headPos) > 1e-3f) {
                Vec3 facing = glm::normalize(Vec3(f.head[2]));
                Vec3 want = glm::normalize(target - headPos);
                // Clamping keeps the head inside a cone around where it already faces.
                float maxTurn = glm::mix(glm::pi<float>(), glm::radians(60.0f), std::clamp(look.clampWeight, 0.0f, 1.0f));
                // With clampWeight 1 the limit is 60 degrees, with 0.5 it is 120. A target 90
                // degrees aside under clampWeight 1 is cut to 60, and a weight of 0.5 then turns
                // the head 30.
                Quat turn = fromTo(facing, want);
                float angle = glm::angle(turn);
                if (angle > maxTurn) turn = glm::slerp(identityQuat(), turn, maxTurn / angle);
                turn = glm::slerp(identityQuat(), turn, w);
                // The head's translation is dropped before turning and put back after, so the head
                // turns about its own joint and not about the figure's origin.
                Mat4 rotated = rotationOf(turn) * Mat4(glm::mat3(f.head));
                rotated[3] = f.head[3];
                f.head = rotated;
            }
        }
    }

    return f;
}

}  // namespace

BonePose figureStillPose(const Figure& figure) {
    BonePose out;
    // A bone listed twice takes its last rotation.
    for (const FigureBone& b : figure.pose) out[b.bone] = fromEuler(b.rotation);
    return out;
}

void buildFigure(const Figure& fg, const Mat4& root, const FigurePoseInput& pose,
                 const std::function<int(const std::string&)>& texture, std::vector<DrawItem>& out) {
    const Frames f = poseFrames(fg, root, pose);

    Look skin{fg.skinColor, &fg.skinTexture}, top{fg.topColor, &fg.topTexture}, bottom{fg.bottomColor, &fg.bottomTexture},
        shoes{fg.shoesColor, &fg.shoesTexture};
    auto part = [&](Primitive prim, const Mat4& frame, const Vec3& centre, const Vec3& scale, const Look& look) {
        DrawItem item;
        item.primitive = prim;
        // Read from the right: size the primitive, move it to its place below or above the joint,
        // pose it, then take it to the world.
        item.model = root * frame * glm::scale(translation(centre), scale);
        item.material.color = look.color;
        // An empty name never reaches the `texture` callback; id 0 stands for no texture.
        item.material.mainTexture = look.texture->empty() ? 0 : texture(*look.texture);
        item.material.emission = fg.emission;
        item.material.highlight = fg.highlight;
        out.push_back(item);
    };
    auto limb = [&](const Mat4& frame, const Vec2& lenThick, const Look& look) {
        part(Primitive::Capsule, frame, {0, -lenThick.x * 0.5f, 0}, {lenThick.y, lenThick.x * 0.5f, lenThick.y}, look);
    };
    // Raising the pelvis by a quarter of its height makes it overlap the foot of the torso, so no
    // gap opens when the spine bends.
    part(Primitive::Box, f.hips, {0, fg.pelvisSize.y * 0.25f, 0}, fg.pelvisSize, bottom);
    part(Primitive::Box, f.spine, {0, fg.torsoSize.y * 0.5f, 0}, fg.torsoSize, top);
    part(Primitive::Sphere, f.head, {0, fg.headSize * 0.5f + 0.03f, 0}, Vec3(fg.headSize), skin);
    for (int s = 0; s < 2; ++s) {
        limb(f.upperArm[s], fg.upperArm, top);
        limb(f.lowerArm[s], fg.lowerArm, skin);
    }
    for (int s = 0; s < 2; ++s) {
        limb(f.upperLeg[s], fg.upperLeg, bottom);
        limb(f.lowerLeg[s], fg.lowerLeg, bottom);
        Mat4 ankle = f.lowerLeg[s] * translation({0, -fg.lowerLeg.x, 0});
        // Shifted forward by a quarter of its length, the default shoe reaches 0.195 m ahead of
        // the ankle and 0.065 m behind it.
        part(Primitive::Box, ankle, {0, -fg.shoeSize.y * 0.5f, fg.shoeSize.z * 0.25f}, fg.shoeSize, shoes);
    }
}

std::vector<Mat4> figureJointFrames(const Figure& fg, const Mat4& root, const FigurePoseInput& pose) {
    const Frames f = poseFrames(fg, root, pose);
    // The order must match FigureJoint, where each side's upper and lower bone stand together,
    // unlike PosedJoint. `root` serves only to bring IK goals into figure space.
    return {f.hips, f.spine, f.head, f.upperArm[0], f.lowerArm[0], f.upperArm[1], f.lowerArm[1],
            f.upperLeg[0], f.lowerLeg[0], f.upperLeg[1], f.lowerLeg[1]};
}

// Dividing each column by its length removes the scale first, since a quaternion taken from a
// scaled matrix would be wrong. A collapsed column is left alone to avoid dividing by zero.
Quat rotationPart(const Mat4& m) {
    glm::mat3 r(m);
    for (int i = 0; i < 3; ++i) {
        float len = glm::length(r[i]);
        if (len > 1e-6f) r[i] /= len;
    }
    return glm::normalize(glm::quat_cast(r));
}

namespace {
// Must stay in PosedJoint order: the index found here is used directly in FigureBoneMatrices.
constexpr std::array<const char*, kFigureBoneCount> kJointNames{
    "Hips",         "Spine",         "Head",        "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand",     "RightHand",     "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg"};
}  // namespace

int figureBoneIndex(std::string_view name) {
    for (int i = 0; i < kFigureBoneCount; ++i)
        if (name == kJointNames[i]) return i;
    return -1;
}

FigureBoneMatrices figureBoneMatricesByIndex(const Figure& fg, const Mat4& root, const FigurePoseInput& pose) {
    const Frames f = poseFrames(fg, root, pose);
    FigureBoneMatrices out;
    // The enum keeps each left joint just before its right one.
    auto at = [&out](PosedJoint left, int side = 0) -> Mat4& { return out[static_cast<size_t>(left) + side]; };
    at(PosedJoint::Hips) = root * f.hips;
    at(PosedJoint::Spine) = root * f.spine;
    at(PosedJoint::Head) = root * f.head;
    for (int s = 0; s < 2; ++s) {
        at(PosedJoint::LeftUpperArm, s) = root * f.upperArm[s];
        at(PosedJoint::LeftLowerArm, s) = root * f.lowerArm[s];
        // The hand has no rotation of its own: it is the lower arm's frame moved down to the
        // wrist.
        at(PosedJoint::LeftHand, s) = root * f.lowerArm[s] * translation({0, -fg.lowerArm.x, 0});
        at(PosedJoint::LeftUpperLeg, s) = root * f.upperLeg[s];
        at(PosedJoint::LeftLowerLeg, s) = root * f.lowerLeg[s];
    }
    return out;
}

std::map<std::string, Mat4> figureBoneMatrices(const Figure& fg, const Mat4& root, const FigurePoseInput& pose) {
    const FigureBoneMatrices m = figureBoneMatricesByIndex(fg, root, pose);
    std::map<std::string, Mat4> out;
    for (int i = 0; i < kFigureBoneCount; ++i) out[kJointNames[i]] = m[i];
    return out;
}

}  // namespace engine
