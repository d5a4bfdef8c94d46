// Objects carried by a figure's body part: they must land where the part is drawn, in the still
// pose of a designer and in the poses an animator plays.
#include "engine/anim/AnimModule.h"
#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

Vec3 apply(const Mat4& m, Vec3 p) { return Vec3(m * Vec4(p, 1)); }

void expectNear(const Vec3& a, const Vec3& b, const std::string& what, float tol = 1e-4f) {
    EXPECT_LT(glm::length(a - b), tol) << what << ": " << a.x << " " << a.y << " " << a.z << " vs " << b.x << " "
                                       << b.y << " " << b.z;
}

class BoneAttachmentTest : public testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        registerAnimComponents();
        registerRenderComponents();
        world.env().dataDir = IRONYARD_DATA_DIR;
        world.addModule(std::make_unique<AnimModule>());
        render = world.addModule(std::make_unique<RenderModule>());
        Object* eye = world.createObject("Eye");
        eye->setPosition({3, 1.5f, -8});
        eye->addComponent<Camera>();
        body = world.createObject("Body");
        // Turned, moved and scaled, so a mix-up of figure and world space shows.
        body->setPosition({3, 0.5f, -2});
        body->setRotation(fromEuler({0, 130, 0}));
        body->setLocalScale(Vec3(1.2f));
        figure = body->addComponent<Figure>();
    }

    BoneAttachment* attach(const std::string& bone, Vec3 offset = {0, 0, 0}, Vec3 rotationOffset = {0, 0, 0}) {
        Object* o = world.createObject("Held");
        o->setParent(body, false);
        o->setLocalPosition({0.3f, 1.0f, 0.4f});  // where a hand child sat before attachments
        auto* a = o->addComponent<BoneAttachment>();
        a->bone = bone;
        a->offset = offset;
        a->rotationOffset = rotationOffset;
        return a;
    }

    // The figure's parts where the renderer draws them this frame: the skinned mesh's bone
    // matrices carry each joint from the bind pose to the world, and a part is the unit primitive
    // the joint's limb fills (capsules from -1 to 1 along y, the hand end at -1).
    Mat4 drawn(FigurePart part) {
        FrameView view;
        render->buildFrameView(world, view);
        EXPECT_EQ(view.skinned.size(), 1u);
        const std::vector<Mat4> bind = figureJointFrames(*figure, Mat4(1.0f), FigurePoseInput{});
        auto joint = [&](FigureJoint j) {
            auto i = static_cast<size_t>(j);
            return view.skinned.at(0).bones.at(i) * bind.at(i);
        };
        auto limb = [&](FigureJoint j, Vec2 lenThick) {
            return joint(j) * glm::scale(glm::translate(Mat4(1.0f), {0, -lenThick.x * 0.5f, 0}),
                                         {lenThick.y, lenThick.x * 0.5f, lenThick.y});
        };
        switch (part) {
            case FigurePart::Head:
                return joint(FigureJoint::Head) *
                       glm::scale(glm::translate(Mat4(1.0f), {0, figure->headSize * 0.5f + 0.03f, 0}), Vec3(figure->headSize));
            case FigurePart::Torso:
                return joint(FigureJoint::Spine) *
                       glm::scale(glm::translate(Mat4(1.0f), {0, figure->torsoSize.y * 0.5f, 0}), figure->torsoSize);
            case FigurePart::LowerArmL: return limb(FigureJoint::LowerArmL, figure->lowerArm);
            case FigurePart::LowerArmR: return limb(FigureJoint::LowerArmR, figure->lowerArm);
            case FigurePart::UpperLegR: return limb(FigureJoint::UpperLegR, figure->upperLeg);
            default: ADD_FAILURE() << "part not used by these tests"; return Mat4(1.0f);
        }
    }

    World world;
    RenderModule* render = nullptr;
    Object* body = nullptr;
    Figure* figure = nullptr;
};

TEST_F(BoneAttachmentTest, HandFollowsTheDrawnLowerArmThroughStillPoses) {
    Object& held = attach("RightHand")->object();
    const std::vector<std::vector<FigureBone>> poses = {
        {},
        {{"RightLowerArm", {-60, 0, 0}}},                                // the shop's weapon pose
        {{"RightUpperArm", {-80, 0, 20}}, {"RightLowerArm", {-70, 0, 0}}},  // arm swung up
        {{"Spine", {30, 0, 0}}, {"RightUpperArm", {0, 0, 150}}},          // bowed, arm over the head
    };
    Vec3 previous(1e9f);
    for (size_t i = 0; i < poses.size(); ++i) {
        figure->pose = poses[i];
        world.frame(1.0f / 60.0f);
        // The capsule's far end: the unit capsule runs from -1 to 1 along y, the hand is at -1.
        Vec3 hand = apply(drawn(FigurePart::LowerArmR), {0, -1, 0});
        expectNear(held.position(), hand, "pose " + std::to_string(i));
        EXPECT_GT(glm::length(held.position() - previous), 0.05f) << "pose " << i << " moved the hand";
        previous = held.position();
    }
}

// Each bone puts its object at the joint it turns about; offsets are in the bone's frame.
TEST_F(BoneAttachmentTest, BonesAndOffsetsLandOnTheDrawnParts) {
    struct Case {
        const char* bone;
        Vec3 offset;
        FigurePart part;
        Vec3 onUnitPart;  // the same spot on the drawn primitive
    };
    const float headCentre = figure->headSize * 0.5f + 0.03f;
    const Case cases[] = {
        {"Head", {0, headCentre, 0}, FigurePart::Head, {0, 0, 0}},
        {"LeftLowerArm", {0, 0, 0}, FigurePart::LowerArmL, {0, 1, 0}},  // the elbow
        {"LeftHand", {0, 0, 0}, FigurePart::LowerArmL, {0, -1, 0}},
        {"RightUpperLeg", {0, -figure->upperLeg.x * 0.5f, 0}, FigurePart::UpperLegR, {0, 0, 0}},
        {"Spine", {0, figure->torsoSize.y * 0.5f, 0}, FigurePart::Torso, {0, 0, 0}},
    };
    figure->pose = {{"Spine", {20, 10, 0}}, {"Head", {0, 40, 0}}, {"LeftUpperArm", {-50, 0, -30}},
                    {"LeftLowerArm", {-40, 0, 0}}, {"RightUpperLeg", {-35, 0, 0}}};
    std::vector<BoneAttachment*> held;
    for (const Case& c : cases) held.push_back(attach(c.bone, c.offset));
    world.frame(1.0f / 60.0f);
    for (size_t i = 0; i < held.size(); ++i)
        expectNear(held[i]->object().position(), apply(drawn(cases[i].part), cases[i].onUnitPart), cases[i].bone);
}

// Riders hang under other riders (a fist under a lower arm's object): each lands on its own bone
// in world space, however its parent was moved this frame, and a bone renamed later is followed.
TEST_F(BoneAttachmentTest, NestedRidersAndARenamedBoneLandOnTheirParts) {
    figure->pose = {{"LeftUpperArm", {-50, 0, -30}}, {"LeftLowerArm", {-40, 0, 0}}, {"RightUpperLeg", {-35, 0, 0}}};
    BoneAttachment* arm = attach("LeftLowerArm");
    BoneAttachment* fist = attach("LeftHand");
    fist->object().setParent(&arm->object(), false);
    BoneAttachment* knuckle = attach("LeftHand", {0.02f, 0, 0});
    knuckle->object().setParent(&fist->object(), false);
    world.frame(1.0f / 60.0f);
    const Mat4 lowerArm = drawn(FigurePart::LowerArmL);
    expectNear(arm->object().position(), apply(lowerArm, {0, 1, 0}), "the lower arm's object at the elbow");
    expectNear(fist->object().position(), apply(lowerArm, {0, -1, 0}), "the fist under it at the hand");
    const Vec3 hand = apply(lowerArm, {0, -1, 0});
    EXPECT_NEAR(glm::distance(knuckle->object().position(), hand), 0.02f * 1.2f, 1e-4f) << "the knuckle beside the hand";

    fist->bone = "RightUpperLeg";
    world.frame(1.0f / 60.0f);
    expectNear(fist->object().position(), apply(drawn(FigurePart::UpperLegR), {0, 1, 0}), "the renamed rider at the hip");
}

TEST_F(BoneAttachmentTest, ObjectTurnsWithTheBoneAndItsRotationOffset) {
    figure->pose = {{"RightUpperArm", {-90, 0, 0}}};  // arm straight forward
    Object& held = attach("RightHand", {0, 0, 0.1f}, {0, 0, 90})->object();
    world.frame(1.0f / 60.0f);
    Mat4 arm = drawn(FigurePart::LowerArmR);
    Vec3 along = glm::normalize(apply(arm, {0, -1, 0}) - apply(arm, {0, 1, 0}));  // elbow to hand
    EXPECT_GT(glm::dot(along, body->forward()), 0.99f) << "the posed arm points where the body faces";
    // rotationOffset turns the object about the bone's z: its x now runs along the bone's y.
    EXPECT_GT(glm::dot(held.right(), -along), 0.99f);
    EXPECT_NEAR(glm::length(held.lossyScale() - body->lossyScale()), 0.0f, 1e-3f) << "the figure's scale carries";
    // The offset is in the bone's frame, scaled with the figure.
    Vec3 boneZ = glm::normalize(Vec3(arm[2]));
    expectNear(held.position(), apply(arm, {0, -1, 0}) + boneZ * 0.1f * 1.2f, "offset along the bone's z");
}

// What an attachment found by walking up the hierarchy, and the turn it worked out, hold only until
// they change: moved under another figure, given a nearer figure, or turned another way, it follows
// the new one from the next frame.
TEST_F(BoneAttachmentTest, AfterAMoveANewFigureOrANewTurnTheAttachmentFollowsTheNewOne) {
    BoneAttachment* a = attach("RightHand");
    Object& held = a->object();
    world.frame(1.0f / 60.0f);
    // No animators here: each figure stands in its still pose.
    auto handMatrix = [](const Figure& f) {
        return figureBoneMatrices(f, f.object().localToWorld(), FigurePoseInput{figureStillPose(f)}).at("RightHand");
    };
    auto handOf = [&](const Figure& f) { return Vec3(handMatrix(f)[3]); };
    expectNear(held.position(), handOf(*figure), "on the first figure");

    Object* other = world.createObject("Other");
    other->setPosition({-4, 0, 5});
    Figure* second = other->addComponent<Figure>();
    second->pose = {{"RightUpperArm", {-80, 0, 20}}};
    held.setParent(other, false);
    world.frame(1.0f / 60.0f);
    expectNear(held.position(), handOf(*second), "moved under the second figure");

    Object* mid = world.createObject("Mid");
    mid->setParent(body, false);
    mid->setLocalPosition({2, 0, 0});
    held.setParent(mid, false);
    world.frame(1.0f / 60.0f);
    expectNear(held.position(), handOf(*figure), "under an object on the first figure");
    Figure* nearer = mid->addComponent<Figure>();
    nearer->pose = {{"RightLowerArm", {-60, 0, 0}}};
    world.frame(1.0f / 60.0f);
    expectNear(held.position(), handOf(*nearer), "a figure added nearer to it");
    EXPECT_GT(glm::length(handOf(*nearer) - handOf(*figure)), 0.5f) << "the two hands are apart";

    a->rotationOffset = {0, 0, 90};
    world.frame(1.0f / 60.0f);
    const Quat bone = rotationPart(handMatrix(*nearer));
    EXPECT_GT(std::abs(glm::dot(held.rotation(), bone * fromEuler({0, 0, 90}))), 0.9999f) << "turned the new way";
}

// The hero's case: the animator plays the real hero controller, the hand follows its arm; with the
// animator switched off (the shop) the still pose holds the hand.
TEST_F(BoneAttachmentTest, HandFollowsAnAnimatorPoseAndTheStillPoseWhenItIsOff) {
    auto* animator = body->addComponent<Animator>();
    ASSERT_TRUE(animator->setController("HeroBase"));
    figure->pose = {{"RightLowerArm", {-60, 0, 0}}};
    Object& held = attach("RightHand")->object();
    world.frame(1.0f / 60.0f);
    const BonePose& bones = animator->bonePose();
    ASSERT_TRUE(bones.count("RightUpperArm") || bones.count("RightLowerArm")) << "the controller keys the right arm";
    expectNear(held.position(), apply(drawn(FigurePart::LowerArmR), {0, -1, 0}), "animated");

    for (int i = 0; i < 40; ++i) world.frame(1.0f / 60.0f);
    expectNear(held.position(), apply(drawn(FigurePart::LowerArmR), {0, -1, 0}), "animated later");

    animator->setEnabled(false);
    world.frame(1.0f / 60.0f);
    FigurePoseInput still;
    still.bones = figureStillPose(*figure);
    Vec3 stillHand = figureBoneMatrices(*figure, body->localToWorld(), still).at("RightHand")[3];
    expectNear(held.position(), stillHand, "still pose");
    expectNear(held.position(), apply(drawn(FigurePart::LowerArmR), {0, -1, 0}), "still pose drawn");
}

TEST_F(BoneAttachmentTest, UnknownBoneOrNoFigureLeavesTheObjectWithAWarning) {
    Object& wrong = attach("RightFinger")->object();
    Object* loose = world.createObject("Loose");
    loose->setPosition({1, 2, 3});
    loose->addComponent<BoneAttachment>();
    EXPECT_TRUE(log::tailContains("no Figure above it"));
    Vec3 before = wrong.position();
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(log::tailContains("'RightFinger' is not a bone"));
    expectNear(wrong.position(), before, "unknown bone");
    expectNear(loose->position(), {1, 2, 3}, "no figure");
}

}  // namespace
