#pragma once
// A headless runtime with a bare camera rig built in code: the camera object with the follow
// behaviour (and, when asked, the obstruction watcher), a target, and helpers to step frames.
#include "app/Runtime.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "game/cameras/CameraCollision.h"
#include "game/cameras/SmoothFollow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace camtest {

using engine::Vec3;

class CameraWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app::Options opts;
        opts.headless = true;
        opts.prefs = (std::filesystem::temp_directory_path() / "ironyard_game_cameras.prefs.json").string();
        rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        ASSERT_TRUE(rt->init(err)) << err;
    }
    void TearDown() override { rt.reset(); }

    engine::World& world() { return rt->world(); }

    engine::Object* makeCamera(bool withCollision, float height = 5, float distance = 10, float viewAngle = 24) {
        engine::Object* cam = world().createObject("Main Camera");
        cam->setTag("MainCamera");
        follow = cam->addComponent<game::SmoothFollow>();
        follow->height = height;
        follow->distance = distance;
        follow->viewAngle = viewAngle;
        if (withCollision) collision = cam->addComponent<game::CameraCollision>();
        return cam;
    }

    engine::Object* makeBox(const std::string& name, const std::string& tag, const Vec3& pos, const Vec3& size) {
        engine::Object* o = world().createObject(name);
        o->setTag(tag);
        o->setPosition(pos);
        auto* box = o->addComponent<engine::BoxCollider>();
        box->size = size;
        box->refresh();  // it joined the physics world with the default size
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    std::unique_ptr<app::Runtime> rt;
    game::SmoothFollow* follow = nullptr;
    game::CameraCollision* collision = nullptr;
};

// Heading of an orientation about the world up axis, -180..180.
inline float headingOf(const engine::Quat& q) {
    Vec3 f = engine::forwardOf(q);
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

}  // namespace camtest
