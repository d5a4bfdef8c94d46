/*
 * Gives each UI test a new World in which a click takes the path of real input: pressAt and
 * releaseAt write to the input module's state, and frame steps the world so that the UI module can
 * react. SetUp registers the component types before loading the scene, then runs one frame so that
 * tests start from a world that has already been stepped.
 */
#pragma once
// A world with the real input and UI modules and the widgets scene loaded.
#include "UiProbe.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiModule.h"

#include <gtest/gtest.h>

namespace uitest {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerUiComponents();
        registerProbe();
        world.env().dataDir = UI_TEST_DATA;
        input = world.addModule(std::make_unique<engine::InputModule>(std::string(IRONYARD_DATA_DIR) + "/input/bindings.json"));
        // The UI module is handed a pointer into the input module, so the input module has to be
        // added first.
        ui = world.addModule(std::make_unique<engine::UiModule>(&input->state()));
        world.scenes().registerScene("UiWidgets", std::string(UI_TEST_DATA) + "/scenes/UiWidgets.json");
        ASSERT_TRUE(world.scenes().loadNow("UiWidgets")) << world.scenes().lastErrors().joined();
        probe = world.findPath("Probe")->getComponent<UiProbe>();
        ASSERT_NE(probe, nullptr);
        frame();
    }
    void frame() { world.frame(1.0f / 60.0f); }
    // Moves the pointer, presses and releases over two frames as a player's click arrives.
    void clickAt(engine::Vec2 p) { pressAt(p), releaseAt(p); }
    void pressAt(engine::Vec2 p) {
        input->state().injectPointer(p);
        input->state().injectMouseButton(engine::MouseButton::Left, true);
        frame();
    }
    void releaseAt(engine::Vec2 p) {
        input->state().injectPointer(p);
        input->state().injectMouseButton(engine::MouseButton::Left, false);
        frame();
    }
    // Gives null when the path names no object, so a mistyped path shows up as a null pointer in
    // the test.
    template <class T>
    T* comp(const char* path) {
        engine::Object* o = world.findPath(path);
        return o ? o->getComponent<T>() : nullptr;
    }

    engine::World world;
    // The world owns both modules; these pointers are valid only as long as it lives.
    engine::InputModule* input = nullptr;
    engine::UiModule* ui = nullptr;
    UiProbe* probe = nullptr;
};

}  // namespace uitest
