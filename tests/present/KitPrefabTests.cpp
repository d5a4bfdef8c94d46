// The prison kit as a level designer meets it: every data/prefabs/Kit* piece read by the real
// loader, copied into a running world with real Bullet, and checked for what the kit promises in
// docs/prison-kit.md (colliders that exist where a player bumps, walls the follow camera knows,
// sizes on the 4 m grid, doorways one walks through, bars one sees through).
#include "engine/core/Camera.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/present/Light.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"
#include "engine/ui/UiComponents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> kitNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(IRONYARD_DATA_DIR) / "prefabs")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".json" && stem.rfind("Kit", 0) == 0) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// Pieces hung out of reach (ceiling and wall lamps, cameras) need nothing to bump into.
bool outOfReach(const std::string& name) {
    return name == "KitLampCeiling" || name == "KitLampWall" || name == "KitSecurityCamera";
}

// See-through pieces: bodies stop, rays of the default mask (eyes, the camera) pass.
bool seeThrough(const std::string& name) {
    return startsWith(name, "KitCellBars") || name == "KitCellDoor" || name == "KitFence";
}

class KitTest : public testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        registerPhysicsComponents();
        registerNavComponents();
        registerRenderComponents();
        registerUiComponents();
        world.env().dataDir = IRONYARD_DATA_DIR;
        world.addModule(std::make_unique<PhysicsModule>());
        world.addModule(std::make_unique<RenderModule>());
    }

    // A live copy of the prefab at `at`; fails the test on any loader message.
    Object* place(const std::string& name, Vec3 at = {0, 0, 0}) {
        ErrorList errors;
        Object* tmpl = SceneLoader::loadPrefab(world, name, errors);
        EXPECT_TRUE(errors.empty()) << errors.joined();
        if (!tmpl) return nullptr;
        Object* copy = world.instantiate(*tmpl, at, identityQuat());
        world.frame(1.0f / 50.0f);
        return copy;
    }

    PhysicsModule& ph() { return physics(world); }

    void remove(Object* o) {
        world.destroy(o);
        world.frame(1.0f / 50.0f);
    }

    World world;
};

TEST_F(KitTest, EveryPieceLoadsInstantiatesAndItsCollidersAreInThePhysicsWorld) {
    const std::vector<std::string> names = kitNames();
    ASSERT_GE(names.size(), 30u) << "the kit's prefabs are missing from data/prefabs";
    float x = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each piece far from the others, so a ray finds only its own colliders.
        Object* piece = place(name, {x, 0, 0});
        x += 20;
        ASSERT_NE(piece, nullptr);
        EXPECT_FALSE(piece->getComponentsInChildren<MeshRenderer>().empty()) << "draws nothing";

        const auto colliders = piece->getComponentsInChildren<BoxCollider>();
        if (!outOfReach(name)) {
            EXPECT_FALSE(colliders.empty()) << "nothing to bump into";
        }
        for (BoxCollider* c : colliders) {
            SCOPED_TRACE(c->object().path());
            EXPECT_FALSE(c->isTrigger);
            EXPECT_EQ(c->attachedRigidbody(), nullptr) << "kit pieces stand still";
            const Bounds b = c->bounds();
            EXPECT_GT(b.size().x * b.size().y * b.size().z, 0.0f);
            // A ray down through the middle of its box meets this very collider in Bullet.
            QueryOptions all;
            all.layerMask = kAllLayers;
            bool found = false;
            for (const PhysicsHit& h : ph().raycastAll(b.center() + Vec3(0, 20, 0), {0, -1, 0}, 40, all)) {
                found |= h.collider == c;
            }
            EXPECT_TRUE(found) << "the collider is not in the physics world";
            const bool bars = seeThrough(name) || c->object().name() == "WindowBars";
            EXPECT_EQ(c->object().layer(), bars ? kIgnoreRaycastLayer : 0);
        }
        remove(piece);
    }
}

TEST_F(KitTest, WallModulesAreTaggedForTheFollowCameraAndSitOnTheGrid) {
    struct Case {
        const char* suffix;
        float width;  // along x
    };
    const Case cases[] = {{"", 4}, {"Doorway", 4}, {"Window", 4}, {"Half", 2}, {"Corner", 0.2f}};
    for (const char* finish : {"Concrete", "Brick", "Stripe"}) {
        for (const Case& k : cases) {
            const std::string name = std::string("KitWall") + finish + k.suffix;
            SCOPED_TRACE(name);
            Object* wall = place(name);
            ASSERT_NE(wall, nullptr);
            Bounds all{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
            for (BoxCollider* c : wall->getComponentsInChildren<BoxCollider>()) {
                if (c->object().layer() == kIgnoreRaycastLayer) continue;  // window bars
                // The follow camera closes in only on what is tagged "wall" (game/cameras).
                EXPECT_TRUE(c->object().compareTag("wall")) << c->object().path();
                all.min = glm::min(all.min, c->bounds().min);
                all.max = glm::max(all.max, c->bounds().max);
            }
            EXPECT_NEAR(all.min.x, -k.width / 2, 1e-3f);
            EXPECT_NEAR(all.max.x, k.width / 2, 1e-3f);
            EXPECT_NEAR(all.min.y, 0, 1e-3f);
            EXPECT_NEAR(all.max.y, 3, 1e-3f);
            EXPECT_NEAR(all.min.z, -0.1f, 1e-3f);
            EXPECT_NEAR(all.max.z, 0.1f, 1e-3f);
            remove(wall);
        }
    }
}

TEST_F(KitTest, DoorwaysLetABodyThroughWindowsAndBarsOnlyTheEye) {
    struct Case {
        const char* prefab;
        Vec3 through;       // a point in the wall's plane
        bool bodyPasses;    // a sphere of a body's width goes through
        bool eyePasses;     // a default-mask ray (sight, the camera) goes through
    };
    const Case cases[] = {
        {"KitWallConcreteDoorway", {0, 1.0f, 0}, true, true},
        {"KitWallConcreteDoorway", {-1.3f, 1.0f, 0}, false, false},
        {"KitWallBrickWindow", {0, 1.5f, 0}, false, true},
        {"KitWallBrickWindow", {0, 0.5f, 0}, false, false},
        {"KitWallStripe", {1.5f, 2.0f, 0}, false, false},
        {"KitCellBars", {0.1f, 1.5f, 0}, false, true},
        {"KitCellBarsDoorway", {0, 1.0f, 0}, true, true},
        {"KitCellBarsDoorway", {-1.3f, 1.0f, 0}, false, true},
        {"KitFence", {1.0f, 1.5f, 0}, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.prefab) + " at x " + std::to_string(k.through.x) + " y " + std::to_string(k.through.y));
        Object* piece = place(k.prefab);
        ASSERT_NE(piece, nullptr);
        const Vec3 from = k.through + Vec3(0, 0, -2);
        QueryOptions bodies;
        bodies.layerMask = kAllLayers;
        EXPECT_EQ(!ph().sphereCast(from, 0.3f, {0, 0, 1}, 4, bodies).has_value(), k.bodyPasses);
        EXPECT_EQ(!ph().raycast(from, {0, 0, 1}, 4).has_value(), k.eyePasses);
        remove(piece);
    }
}

TEST_F(KitTest, CellDoorsFitTheDoorwayAndSwingOnTheirHinge) {
    for (const char* door : {"KitCellDoor", "KitDoorSteel"}) {
        SCOPED_TRACE(door);
        Object* d = place(door);
        ASSERT_NE(d, nullptr);
        Object* hinge = d->findChild("Hinge");
        ASSERT_NE(hinge, nullptr);
        EXPECT_NEAR(hinge->localPosition().x, -0.6f, 1e-4f);
        auto colliders = d->getComponentsInChildren<BoxCollider>();
        ASSERT_FALSE(colliders.empty());
        const Bounds b = colliders.front()->bounds();
        // Inside the 1.2 x 2.2 m opening of a doorway module, filling it to within a few centimetres.
        EXPECT_GE(b.min.x, -0.6f - 1e-3f);
        EXPECT_LE(b.max.x, 0.6f + 1e-3f);
        EXPECT_GT(b.size().x, 1.1f);
        EXPECT_LE(b.max.y, 2.2f + 1e-3f);
        EXPECT_GT(b.size().y, 2.1f);
        // Turning the hinge turns the leaf out of the opening, the collider with it.
        hinge->setLocalRotation(fromEuler({0, -90, 0}));
        world.frame(1.0f / 50.0f);
        QueryOptions bodies;
        bodies.layerMask = kAllLayers;
        EXPECT_FALSE(ph().sphereCast({0.2f, 1.0f, -2}, 0.3f, {0, 0, 1}, 4, bodies).has_value());
        remove(d);
    }
}

TEST_F(KitTest, LampsCarryTheirLightAndSpotLampsCastShadows) {
    struct Case {
        const char* prefab;
        LightType type;
    };
    const Case cases[] = {{"KitLampCeiling", LightType::Point}, {"KitLampWall", LightType::Spot}, {"KitFloodlight", LightType::Spot}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.prefab);
        Object* lamp = place(k.prefab);
        ASSERT_NE(lamp, nullptr);
        auto lights = lamp->getComponentsInChildren<Light>();
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_EQ(lights[0]->type, k.type);
        EXPECT_GT(lights[0]->range, 2.0f);
        if (k.type == LightType::Spot) {
            EXPECT_TRUE(lights[0]->shadows);
            EXPECT_LT(lights[0]->object().forward().y, -0.3f) << "a lamp shines down";
        }
        // What the renderer gets: the lamp as a local light at the fixture, the spot with its shadow.
        FrameView view;
        Object* cam = world.createObject("Cam");
        cam->addComponent<Camera>();
        world.module<RenderModule>()->buildFrameView(world, view);
        ASSERT_EQ(view.localLights.size(), 1u);
        EXPECT_GT(view.localLights[0].position.y, 2.0f);
        EXPECT_EQ(view.localLights[0].shadows, k.type == LightType::Spot);
        remove(cam);
        remove(lamp);
    }
}

TEST_F(KitTest, TheGalleryShowsEveryPieceAndLoads) {
    const std::string file = std::string(IRONYARD_TEST_DATA_DIR) + "/scenes/TestKit.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const Json doc = Json::parse(in);
    std::set<std::string> shown;
    for (const Json& o : doc["objects"]) {
        if (o.contains("prefab")) shown.insert(o["prefab"].get<std::string>());
    }
    for (const std::string& name : kitNames()) {
        EXPECT_TRUE(shown.count(name)) << name << " is missing from the gallery";
    }

    ErrorList errors;
    std::vector<Object*> roots;
    ASSERT_TRUE(SceneLoader::loadSceneFile(world, file, errors, nullptr, &roots)) << errors.joined();
    world.frame(1.0f / 50.0f);
    EXPECT_GE(world.findComponents<BoxCollider>().size(), shown.size());
}

// The placing example of docs/prison-kit.md, read as a scene: what it tells a designer to write works.
TEST_F(KitTest, TheDocumentsPlacingExampleLoadsAndItsOverridesTakeHold) {
    const fs::path doc = fs::path(IRONYARD_DATA_DIR).parent_path() / "docs" / "prison-kit.md";
    std::ifstream in(doc);
    ASSERT_TRUE(in) << doc;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = text.find("```json\n");
    ASSERT_NE(open, std::string::npos);
    const size_t close = text.find("```", open + 8);
    ASSERT_NE(close, std::string::npos);
    const std::string file = testing::TempDir() + "kit-doc-example.json";
    std::ofstream(file) << R"({"format": 1, "objects": [)" << text.substr(open + 8, close - open - 8) << "]}";

    ErrorList errors;
    ASSERT_TRUE(SceneLoader::loadSceneFile(world, file, errors)) << errors.joined();
    world.frame(1.0f / 50.0f);
    Object* door = world.findPath("CellBlockA/Door/Hinge");
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(door->localEulerAngles().y, 360 - 75, 0.01f);
    Object* lamp = world.findPath("CellBlockA/Lamp/Light");
    ASSERT_NE(lamp, nullptr);
    EXPECT_FLOAT_EQ(lamp->getComponent<Light>()->intensity, 0.8f);
    Object* east = world.findPath("CellBlockA/EastWall/Wall");
    ASSERT_NE(east, nullptr);
    EXPECT_NEAR(east->position().x, 14, 1e-4f);
    EXPECT_TRUE(east->compareTag("wall"));
}

}  // namespace
