#pragma once
// The lock fixture scene (tests/data/scenes/TestLocks.json) running headless with the clock going,
// and the few ways a player touches a lock: the primary button, the pointer, the GUI it drew.
#include "app/Runtime.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/render/FrameView.h"
#include "engine/ui/UiModule.h"
#include "game/locks/LHContainer.h"
#include "game/locks/LHInventory.h"
#include "game/locks/LHPanelLock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lockstest {

class LocksWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app::Options opts;
        opts.headless = true;
        opts.prefs = (std::filesystem::temp_directory_path() / "ironyard_game_locks.prefs.json").string();
        opts.testData = IRONYARD_TEST_DATA_DIR;
        rt = std::make_unique<app::Runtime>(opts);
        std::string err;
        ASSERT_TRUE(rt->init(err)) << err;
        ASSERT_TRUE(world().scenes().loadScene(scene()));
        frames(2);
        // The level manager stops the clock behind its objective panel; these tests play on.
        world().time().setTimeScale(1);
        frames(2);
    }
    void TearDown() override { rt.reset(); }
    virtual const char* scene() const { return "TestLocks"; }

    engine::World& world() { return rt->world(); }
    engine::Object* find(const char* path) { return world().findPath(path); }
    game::LHContainer* container(const char* name) {
        engine::Object* o = find(name);
        return o ? o->getComponent<game::LHContainer>() : nullptr;
    }
    // The running copy of a close-up (templates are never found).
    template <class T>
    T* openCloseUp(const char* name) {
        engine::Object* o = world().find(name);
        return o ? o->getComponent<T>() : nullptr;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world().frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // The primary pointer button goes down in one frame and up in the next.
    void click() {
        engine::input(world()).state().injectMouseButton(engine::MouseButton::Left, true);
        frames(1);
        engine::input(world()).state().injectMouseButton(engine::MouseButton::Left, false);
        frames(1);
    }
    void pointAt(const engine::Camera& cam, const engine::Vec3& worldPoint) {
        engine::Vec3 p = cam.worldToScreenPoint(worldPoint);
        engine::input(world()).setPointer({p.x, p.y});
    }

    // Every text the immediate-mode GUI drew in the last frame, read through the console.
    std::vector<std::string> labels() {
        engine::Json out;
        std::string err;
        EXPECT_TRUE(rt->console().evaluate("gui.labels", out, err)) << err;
        std::vector<std::string> texts;
        for (const auto& t : out) texts.push_back(t.get<std::string>());
        return texts;
    }
    bool drew(const std::string& text) {
        auto all = labels();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    engine::Json expr(const std::string& e) {
        engine::Json out;
        std::string err;
        EXPECT_TRUE(rt->console().evaluate(e, out, err)) << err;
        return out;
    }

    std::unique_ptr<app::Runtime> rt;
};

}  // namespace lockstest
