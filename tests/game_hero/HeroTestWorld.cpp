/*
 * Boots a headless runtime for each test, loads one scene into it and keeps raw pointers to the
 * hero, its components and the camera. The pointers lead into the runtime's world, so they are
 * good only until TearDown destroys it. Tests then feed input by name and step frames by hand. An
 * ASSERT in a helper ends that helper alone, so a rejected key marks the test failed while its
 * body runs on.
 */
#include "HeroTestWorld.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"

namespace hero_test {

using namespace engine;

void HeroWorld::SetUp() { open(sceneName, true); }

void HeroWorld::open(const std::string& scene, bool testAssets) {
    registerPhysicsComponents();
    app::Options opts;
    opts.headless = true;
    opts.prefs = ::testing::TempDir() + "hero_tests.prefs.json";
    rt = std::make_unique<app::Runtime>(opts);
    std::string err;
    ASSERT_TRUE(rt->init(err)) << err;
    // The test controller lives with the tests; the engine's own data stays where it is.
    if (testAssets) world().env().dataDir = HERO_TEST_DATA;
    physics(world());
    // The file is named after the scene: "HeroYard" loads scenes/HeroYard.json under
    // HERO_TEST_DATA.
    world().scenes().registerScene(scene, std::string(HERO_TEST_DATA) + "/scenes/" + scene + ".json");
    ASSERT_TRUE(world().scenes().loadNow(scene)) << world().scenes().lastErrors().joined();
    heroObj = world().find("Hero");
    ASSERT_NE(heroObj, nullptr);
    hero = heroObj->getComponent<game::HeroCtrl>();
    pc = heroObj->getComponent<game::ThirdPersonController>();
    anim = heroObj->getComponent<Animator>();
    body = heroObj->getComponent<Rigidbody>();
    camera = world().find("Main Camera");
    // A fatal failure during SetUp makes gtest skip the test body, so tests can use these pointers
    // unchecked.
    ASSERT_TRUE(hero && pc && anim && body && camera);
    frames(5);  // settle on the floor
}

void HeroWorld::TearDown() { rt.reset(); }

void HeroWorld::frames(int n) {
    for (int i = 0; i < n; ++i) world().frame(world().time().fixedDeltaTime());
}

void HeroWorld::tapKey(const std::string& key) {
    std::string err;
    ASSERT_TRUE(input(world()).tapKey(key, err)) << err;
}
void HeroWorld::holdKey(const std::string& key, bool down) {
    std::string err;
    ASSERT_TRUE(input(world()).setKey(key, down, err)) << err;
}
void HeroWorld::tapButton(const std::string& button) {
    std::string err;
    ASSERT_TRUE(input(world()).tapButton(button, err)) << err;
}
void HeroWorld::holdButton(const std::string& button, bool down) {
    std::string err;
    ASSERT_TRUE(input(world()).setButton(button, down, err)) << err;
}
void HeroWorld::axis(const std::string& name, float value) {
    std::string err;
    ASSERT_TRUE(input(world()).setAxis(name, value, err)) << err;
}

// The yaw goes in through the object and the position through the body; zeroing the velocity keeps
// earlier motion from carrying on at the new spot.
void HeroWorld::place(const Vec3& position, float yaw) {
    heroObj->setRotation(fromEuler(Vec3(0, yaw, 0)));
    body->setPosition(position);
    body->setVelocity(Vec3(0));
}

void HeroWorld::setCameraYaw(float yaw, float pitch) { camera->setRotation(fromEuler(Vec3(pitch, yaw, 0))); }

float HeroWorld::heroYaw() const { return toEuler(heroObj->rotation()).y; }

}  // namespace hero_test
