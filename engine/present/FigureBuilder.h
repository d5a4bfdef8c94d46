#pragma once
// Turns a Figure and a pose into draw items. GL-free and object-free, so tests can check where a
// posed hand or an IK-placed foot ends up.
#include "engine/anim/AnimTypes.h"
#include "engine/anim/IkGoals.h"
#include "engine/present/Figure.h"
#include "engine/render/FrameView.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class FigurePart { Pelvis, Torso, Head, UpperArmL, LowerArmL, UpperArmR, LowerArmR, UpperLegL, LowerLegL,
                        ShoeL, UpperLegR, LowerLegR, ShoeR };
inline constexpr int kFigurePartCount = 13;

struct FigurePoseInput {
    // Local bone rotations relative to the standing pose; missing bones stand.
    BonePose bones;
    // An animator's pose read where it lies, in place of `bones`, so that posing a crowd copies no
    // pose every frame; it must stay unchanged while the input is used.
    const BonePose* shared = nullptr;
    // Foot goals and look-at in world space; null = none.
    const IkGoals* ik = nullptr;
};

// Appends one item per part, in FigurePart order. `root` is the object's local-to-world matrix;
// `texture` turns a texture name into a renderer id.
void buildFigure(const Figure& figure, const Mat4& root, const FigurePoseInput& pose,
                 const std::function<int(const std::string&)>& texture, std::vector<DrawItem>& out);

// World matrices of the figure's joints under the same pose buildFigure draws: each standard bone
// ("Hips", "Spine", "Head", "LeftUpperArm", ... "RightLowerLeg") at the joint it turns about, its
// -y running down the limb, plus "LeftHand" and "RightHand" at the far end of the lower arms.
std::map<std::string, Mat4> figureBoneMatrices(const Figure& figure, const Mat4& root, const FigurePoseInput& pose);

// The same joints by number, for callers that look many up every frame (the bone attachments of a
// crowd): no names compared, nothing allocated.
enum class PosedJoint { Hips, Spine, Head, LeftUpperArm, RightUpperArm, LeftLowerArm, RightLowerArm, LeftHand,
                         RightHand, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg };
inline constexpr int kFigureBoneCount = 13;
using FigureBoneMatrices = std::array<Mat4, kFigureBoneCount>;
// The joint named as figureBoneMatrices names it; -1 for another name.
int figureBoneIndex(std::string_view name);
FigureBoneMatrices figureBoneMatricesByIndex(const Figure& figure, const Mat4& root, const FigurePoseInput& pose);

// The bones a figure's skinned mesh follows, in this order.
enum class FigureJoint { Hips, Spine, Head, UpperArmL, LowerArmL, UpperArmR, LowerArmR, UpperLegL, LowerLegL, UpperLegR,
                         LowerLegR };
inline constexpr int kFigureJointCount = 11;

// Frames of the joints in the figure's own space (origin between the feet) under a pose; with an
// empty pose and no IK they are the bind pose the mesh is built in.
std::vector<Mat4> figureJointFrames(const Figure& figure, const Mat4& root, const FigurePoseInput& pose);

// The rotation of a bone matrix, which may carry the figure's scale.
Quat rotationPart(const Mat4& m);

// The still pose a Figure's `pose` list describes.
BonePose figureStillPose(const Figure& figure);

}  // namespace engine
