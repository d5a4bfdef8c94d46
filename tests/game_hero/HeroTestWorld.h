#pragma once
// A full runtime with the hero test yard loaded: floor, two ledges, a balance beam, a wall, the
// touch controls and the hero with its test controller. One frame is exactly one physics step.
#include "app/Runtime.h"
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Rigidbody.h"
#include "game/hero/HeroCtrl.h"
#include "game/hero/ThirdPersonController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace hero_test {

class HeroWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts a runtime on a scene of the tests' own folder. With testAssets the animation
    // controllers come from there too (the small test controller); without, the game's own.
    void open(const std::string& scene, bool testAssets);

    engine::World& world() { return rt->world(); }
    void frames(int n);
    void tapKey(const std::string& key);
    void holdKey(const std::string& key, bool down);
    void tapButton(const std::string& button);
    void holdButton(const std::string& button, bool down);
    void axis(const std::string& name, float value);
    // Puts the hero somewhere at once, body and object together, at rest.
    void place(const engine::Vec3& position, float yaw = 0);
    void setCameraYaw(float yaw, float pitch = 0);
    float heroYaw() const;
    bool param(const char* name) const { return anim->getBool(name); }

    // A fixture for other gear sets this before SetUp runs; scenes live in data/scenes.
    std::string sceneName = "HeroYard";

    std::unique_ptr<app::Runtime> rt;
    engine::Object* heroObj = nullptr;
    game::HeroCtrl* hero = nullptr;
    game::ThirdPersonController* pc = nullptr;
    engine::Animator* anim = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::Object* camera = nullptr;
};

}  // namespace hero_test
