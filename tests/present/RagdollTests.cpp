// The ragdoll rig any figure can carry: bones that stand aside until the switch, then fall from the
// drawn pose as one body held together by its joints, with what the hands carry falling along.
#include "engine/core/CoreComponents.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/Ragdoll.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

constexpr const char* kBones[] = {"Hips",          "Spine",         "Head",         "LeftUpperArm",
                                  "LeftLowerArm",  "RightUpperArm", "RightLowerArm", "LeftUpperLeg",
                                  "LeftLowerLeg",  "RightUpperLeg", "RightLowerLeg"};

class RagdollTest : public testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        registerPhysicsComponents();
        registerRenderComponents();
        world.addModule(std::make_unique<PhysicsModule>());
        world.addModule(std::make_unique<RenderModule>());
        Object* floor = world.createObject("Floor");
        floor->setPosition({0, -0.5f, 0});
        auto* ground = floor->addComponent<BoxCollider>();
        ground->size = {20, 1, 20};
        ground->refresh();

        body = world.createObject("Body");
        body->setPosition({1, 0, 2});
        body->setRotation(fromEuler({0, 40, 0}));
        body->addComponent<Figure>();
        auto* own = body->addComponent<Rigidbody>();
        own->isKinematic = true;
        body->addComponent<BoxCollider>()->center = {0, 0.9f, 0};
        rig = body->addComponent<Ragdoll>();

        fist = world.createObject("Fist", body);
        fist->addComponent<BoneAttachment>()->bone = "RightHand";
        fist->addComponent<SphereCollider>()->isTrigger = true;
        keep = world.createObject("TriggerPoint", body);
        keep->addComponent<SphereCollider>()->isTrigger = true;
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.frame(1.0f / 60.0f);
    }
    Object* bone(const std::string& name) const { return body->findChild("Ragdoll" + name); }

    World world;
    Object* body = nullptr;
    Object* fist = nullptr;
    Object* keep = nullptr;
    Ragdoll* rig = nullptr;
};

TEST_F(RagdollTest, EveryBoneGetsABodyAColliderAndAJointOnTheRagdollLayerKinematicWhileAnimated) {
    switchRagdoll(*body, false, "TriggerPoint");
    ASSERT_TRUE(rig->built());
    float mass = 0;
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        Object* b = bone(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->layer(), Ragdoll::kLayer);
        auto* rb = b->getComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->isKinematic);
        mass += rb->mass;
        auto* c = b->getComponent<Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isTrigger);
        EXPECT_EQ(b->getComponent<Joint>() != nullptr, std::string(name) != "Hips");
        EXPECT_FALSE(b->getComponent<MeshRenderer>()->enabled());
    }
    EXPECT_NEAR(mass, rig->mass, 1e-3f);
    // Standing bones are triggers that no one reads against each other: from the first rig on they
    // never pair, so a crowd of characters does not fill the broadphase with them.
    EXPECT_FALSE(physics(world).layerCollision(Ragdoll::kLayer, Ragdoll::kLayer));
    // The fist now rides on the forearm; the figure still draws itself.
    EXPECT_EQ(fist->parent(), bone("RightLowerArm"));
    EXPECT_FALSE(body->getComponent<Figure>()->ragdoll);
    // A second build changes nothing.
    const size_t children = body->childCount();
    EXPECT_TRUE(rig->build());
    EXPECT_EQ(body->childCount(), children);
}

TEST_F(RagdollTest, StandingBoneVolumesStayOutOfThePhysicsWorldUntilTheFallAndLeaveAgainOnTheWayUp) {
    switchRagdoll(*body, false, "TriggerPoint");
    step(2);
    auto boneVolumesInWorld = [&] {
        int in = 0;
        for (const char* name : kBones)
            if (bone(name)->getComponent<Collider>()->id()) ++in;
        return in;
    };
    // Standing, nothing reads the bones' volumes: a crowd would only move and pair them every step.
    EXPECT_EQ(boneVolumesInWorld(), 0);
    // What rides on the bones is still there: the fist on the forearm, the exempt trigger, the body's box.
    EXPECT_TRUE(fist->getComponent<Collider>()->id());
    EXPECT_TRUE(keep->getComponent<Collider>()->id());
    EXPECT_TRUE(body->getComponent<BoxCollider>()->id());
    EXPECT_TRUE(physics(world).overlapSphere(bone("Head")->position() + Vec3(0, 0.1f, 0), 0.05f,
                                             QueryOptions{kAllLayers, true, nullptr})
                    .empty());

    switchRagdoll(*body, true, "TriggerPoint");
    step(1);
    EXPECT_EQ(boneVolumesInWorld(), static_cast<int>(std::size(kBones)));
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bone(name)->getComponent<Collider>()->isTrigger);
    }
    step(120);
    EXPECT_GT(bone("Hips")->position().y, 0.0f);  // lying on the floor, not through it

    switchRagdoll(*body, false, "TriggerPoint");
    step(1);
    EXPECT_EQ(boneVolumesInWorld(), 0);
}

// Standing, the bone objects are read by nothing and left where they are; the fall starts them from
// the pose the figure was last drawn in, wherever it has walked and however it stands by then, and
// what rides on a bone (the fist) stays on the drawn hand.
TEST_F(RagdollTest, TheFallStartsFromTheDrawnPoseWhereverTheFigureHasGone) {
    switchRagdoll(*body, false);
    step(2);
    Figure* figure = body->getComponent<Figure>();
    figure->pose = {{"RightUpperArm", {0, 0, 150}}, {"Spine", {25, 0, 0}}};
    body->setPosition({-3, 0, 4});
    body->setRotation(fromEuler({0, 200, 0}));
    step(30);
    const auto drawn = figureBoneMatrices(*figure, body->localToWorld(), FigurePoseInput{figureStillPose(*figure)});
    const Vec3 hand = fist->position();
    EXPECT_LT(glm::length(hand - Vec3(drawn.at("RightHand")[3])), 1e-4f) << "the fist on the drawn hand";

    switchRagdoll(*body, true);
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        EXPECT_LT(glm::length(bone(name)->position() - Vec3(drawn.at(name)[3])), 1e-4f);
        EXPECT_GT(std::abs(glm::dot(bone(name)->rotation(), rotationPart(drawn.at(name)))), 0.9999f);
    }
    EXPECT_LT(glm::length(fist->position() - hand), 1e-4f) << "the fist kept its place as its arm was put on the pose";
    EXPECT_GT(bone("Head")->position().y, 1.3f);
}

TEST_F(RagdollTest, SwitchedOnTheBodyFallsInOnePieceAndTheNamedExemptionKeepsItsTrigger) {
    switchRagdoll(*body, false, "TriggerPoint");
    step(2);
    // As a character's death set-up does, its own standing collider goes first.
    body->getComponent<BoxCollider>()->setEnabled(false);
    switchRagdoll(*body, true, "TriggerPoint");
    EXPECT_TRUE(body->getComponent<Figure>()->ragdoll);
    EXPECT_TRUE(keep->getComponent<Collider>()->isTrigger);
    EXPECT_FALSE(fist->getComponent<Collider>()->isTrigger);
    EXPECT_TRUE(body->getComponent<Rigidbody>()->isKinematic);
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bone(name)->getComponent<Rigidbody>()->isKinematic);
        EXPECT_FALSE(bone(name)->getComponent<Collider>()->isTrigger);
        EXPECT_TRUE(bone(name)->getComponent<MeshRenderer>()->enabled());
    }
    step(240);
    // Down on the floor, not through it, and still joined: no bone has flown off.
    const Vec3 hips = bone("Hips")->position();
    EXPECT_LT(bone("Head")->position().y, 0.6f);
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        const Vec3 p = bone(name)->position();
        EXPECT_GT(p.y, -0.1f);
        EXPECT_LT(glm::length(p - hips), 1.2f);
    }
    // The fist fell with the forearm.
    EXPECT_LT(glm::length(fist->position() - bone("RightLowerArm")->position()), 0.5f);
    // The root stays where it stood.
    EXPECT_NEAR(body->position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(body->position().y, 0.0f, 1e-4f);
}

TEST_F(RagdollTest, WithoutAFigureThereIsNothingToRigAndTheSwitchStillSetsTheBodies) {
    Object* crate = world.createObject("Crate");
    auto* rb = crate->addComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* rigless = crate->addComponent<Ragdoll>();
    Object* lid = world.createObject("Lid", crate);
    auto* lidBody = lid->addComponent<Rigidbody>();
    lid->addComponent<BoxCollider>();
    EXPECT_FALSE(rigless->build());
    switchRagdoll(*crate, false);
    EXPECT_TRUE(lidBody->isKinematic);
    EXPECT_TRUE(lid->getComponent<Collider>()->isTrigger);
    switchRagdoll(*crate, true);
    EXPECT_FALSE(lidBody->isKinematic);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(crate->childCount(), 1u);
}

}  // namespace
