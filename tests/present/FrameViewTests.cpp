// The scene as the renderer receives it: which objects are drawn, where, in what colours, through
// which camera. Headless, so no window is needed; the same FrameView is what a window draws.
#include "engine/core/Camera.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/present/Figure.h"
#include "engine/present/FigureBuilder.h"
#include "engine/present/Light.h"
#include "engine/present/SeeThrough.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/RenderComponents.h"
#include "engine/present/RenderModule.h"
#include "engine/render/Projection.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

// Gives each test its own world with a render module in it. Tests set up objects, call build() and
// read the frame. They may then change the same objects and build again, so a single test can
// compare several states of one scene.
class SceneToFrame : public testing::Test {
protected:
    // Registration comes first because the tests add components as soon as SetUp returns. The
    // world takes ownership of the module through the unique_ptr; the raw pointer kept here is
    // valid only as long as the world.
    void SetUp() override {
        registerCoreComponents();
        registerRenderComponents();
        module = world.addModule(std::make_unique<RenderModule>());
    }
    Camera* addCamera(const char* name, const char* tag, float depth, Vec3 pos = {0, 1, -10}) {
        Object* o = world.createObject(name);
        o->setTag(tag);
        o->setPosition(pos);
        auto* c = o->addComponent<Camera>();
        c->depth = depth;
        return c;
    }
    // Size, offset and material stay at their defaults, so the translation column of the item's
    // model matrix is the position given here. Tests use that to tell which box an item belongs
    // to.
    MeshRenderer* addBox(const char* name, Vec3 pos) {
        Object* o = world.createObject(name);
        o->setPosition(pos);
        return o->addComponent<MeshRenderer>();
    }
    // Starts from an empty FrameView on each call, so nothing carries over from an earlier build,
    // and a frame a test has kept stays available for comparison.
    FrameView build() {
        FrameView v;
        module->buildFrameView(world, v);
        return v;
    }
    World world;
    RenderModule* module = nullptr;
};

// The comparison is strict and a NaN in either vector makes it false, so a broken matrix fails the
// expectation instead of slipping through.
bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }
// The w of 1 lets the translation count. The result's w is dropped without a division, so this
// suits model and bone matrices but not a projection.
Vec3 apply(const Mat4& m, Vec3 p) { return Vec3(m * Vec4(p, 1)); }

TEST_F(SceneToFrame, ModelMatrixIsTheObjectTransformTimesTheShapeSize) {
    addCamera("Cam", "MainCamera", 0);
    Object* parent = world.createObject("Cell");
    parent->setPosition({10, 0, 0});
    parent->setRotation(fromEuler({0, 90, 0}));
    parent->setLocalScale({2, 2, 2});
    Object* o = world.createObject("Bunk", parent);
    o->setLocalPosition({1, 0, 0});
    auto* m = o->addComponent<MeshRenderer>();
    m->size = {1, 0.5f, 3};
    m->offset = {0, 1, 0};

    FrameView v = build();
    ASSERT_EQ(v.items.size(), 1u);
    const Mat4& model = v.items[0].model;
    // The bunk's local +x lies along the cell's -z after a 90 degree yaw; the scale doubles it.
    Vec3 centre = apply(model, {0, 0, 0});
    // Offset and local position add up to (1, 1, 0) in the cell's space. The scale makes that (2,
    // 2, 0), the yaw turns it to (0, 2, -2), and the cell's position brings it to (10, 2, -2).
    EXPECT_TRUE(near(centre, {10, 2, -2})) << centre.x << " " << centre.y << " " << centre.z;
    // A unit box corner lands at half the size, scaled by the parent.
    Vec3 corner = apply(model, {0.5f, 0.5f, 0.5f}) - centre;
    // Half the size is (0.5, 0.25, 1.5), and the parent's scale of 2 gives (1, 0.5, 3). The length
    // alone would miss a wrong rotation, so the next check compares the direction too.
    EXPECT_NEAR(glm::length(corner), glm::length(Vec3(1, 0.5f, 3)), 1e-4f);
    EXPECT_TRUE(near(corner, o->rotation() * Vec3(1, 0.5f, 3)));
}

TEST_F(SceneToFrame, DisabledRenderersAndInactiveObjectsAreNotDrawn) {
    addCamera("Cam", "MainCamera", 0);
    MeshRenderer* shown = addBox("Shown", {0, 0, 0});
    MeshRenderer* off = addBox("Off", {1, 0, 0});
    MeshRenderer* hidden = addBox("Hidden", {2, 0, 0});
    // Two separate ways to vanish: the component is switched off, or its whole object is inactive.
    // Only the green box is left, and its colour identifies it.
    off->setEnabled(false);
    hidden->object().setActive(false);
    shown->material.color = {0, 1, 0, 1};

    FrameView v = build();
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].material.color, (Color{0, 1, 0, 1}));

    off->setEnabled(true);      // a muzzle flash switched on for a shot
    shown->setEnabled(false);   // and a wall switched off
    v = build();
    ASSERT_EQ(v.items.size(), 1u);
    // The item count is 1 as before, so the position has to prove that the boxes changed places: x
    // = 1 is the one called Off.
    EXPECT_TRUE(near(Vec3(v.items[0].model[3]), {1, 0, 0}));
}

TEST_F(SceneToFrame, EachCopyOwnsItsMaterial) {
    addCamera("Cam", "MainCamera", 0);
    MeshRenderer* original = addBox("Wire", {0, 0, 0});
    original->material.color = {1, 0, 0, 1};
    original->material.texture = "";
    // The copy is made after the original turned red and before either side is edited again, so a
    // material shared between the two would show up in the checks below.
    Object* copy = world.instantiate(original->object(), Vec3(3, 0, 0), identityQuat());
    auto* copied = copy->getComponent<MeshRenderer>();
    ASSERT_NE(copied, nullptr);

    copied->materialCopy().color = {0, 0, 1, 1};
    copied->materialCopy().emission = {1, 1, 0, 1};
    copied->materialCopy().highlight = true;
    copied->materialCopy().textureScale = 2;
    original->material.textureScale = -1;  // nonsense from a file: stretched as with 0

    FrameView v = build();
    ASSERT_EQ(v.items.size(), 2u);
    for (const DrawItem& item : v.items) {
        // Items are told apart by where they stand, x = 3 for the copy, so the test does not
        // depend on the order in which the frame lists them.
        bool isCopy = near(Vec3(item.model[3]), {3, 0, 0});
        EXPECT_EQ(item.material.color, isCopy ? (Color{0, 0, 1, 1}) : (Color{1, 0, 0, 1}));
        EXPECT_EQ(item.material.highlight, isCopy);
        EXPECT_EQ(item.material.emission, isCopy ? (Color{1, 1, 0, 1}) : (Color{0, 0, 0, 1}));
        // The copy's scale of 2 passes through unchanged, while the original's -1 arrives as 0.
        EXPECT_EQ(item.material.textureScale, isCopy ? 2.0f : 0.0f);
    }
}

// Which camera draws, for the set-ups the game has: a main camera alone, a close-up camera with a
// higher depth on top of it, a close-up switched off again, an untagged camera only.
TEST_F(SceneToFrame, TheHighestDepthEnabledCameraDraws) {
    Camera* main = addCamera("Main Camera", "MainCamera", 0, {0, 2, -8});
    Camera* closeUp = addCamera("LockCloseUp", "Untagged", 5, {4, 1, 1});
    Camera* side = addCamera("Side", "Untagged", 0, {-6, 1, 0});

    // Depth is compared before the tag: the close-up is untagged, but its 5 beats the main
    // camera's 0.
    EXPECT_EQ(RenderModule::drawingCamera(world), closeUp);
    EXPECT_TRUE(near(build().camera.position, {4, 1, 1}));

    closeUp->setEnabled(false);
    // The side camera has the same depth as the main one: the tag decides.
    EXPECT_EQ(RenderModule::drawingCamera(world), main);
    EXPECT_TRUE(near(build().camera.position, {0, 2, -8}));

    // This time the object is deactivated and not the component; both take a camera out of the
    // choice. The untagged side camera is then good enough, as the tag only settles ties.
    main->object().setActive(false);
    EXPECT_EQ(RenderModule::drawingCamera(world), side);

    side->setEnabled(false);
    FrameView v = build();
    EXPECT_FALSE(v.drawScene);
    // The crate is added only now, so the empty list comes from the missing camera and not from an
    // empty scene.
    addBox("Crate", {0, 0, 0});
    EXPECT_TRUE(build().items.empty()) << "nothing is drawn without a camera";
}

TEST_F(SceneToFrame, CameraFieldsAmbientClearAndFirstActiveLightReachTheFrame) {
    Camera* cam = addCamera("Cam", "MainCamera", 0);
    cam->fieldOfView = 40;
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 200;
    world.env().ambientLight = {0, 0, 0, 1};
    world.env().clearColor = {0.1f, 0.2f, 0.3f, 1};
    Object* off = world.createObject("Off");
    // A disabled light is created ahead of the sun, so picking simply the first light in the world
    // would fail the checks below.
    off->addComponent<Light>()->setEnabled(false);
    Object* sun = world.createObject("Sun");
    sun->setRotation(fromEuler({90, 0, 0}));  // pointing straight down
    auto* light = sun->addComponent<Light>();
    light->intensity = 0.7f;
    light->color = {1, 0.5f, 0.25f, 1};

    FrameView v = build();
    EXPECT_EQ(v.camera.fovDeg, 40);
    EXPECT_EQ(v.camera.nearPlane, 0.5f);
    EXPECT_EQ(v.camera.farPlane, 200);
    EXPECT_EQ(v.ambient, (Color{0, 0, 0, 1}));
    EXPECT_EQ(v.clearColor, (Color{0.1f, 0.2f, 0.3f, 1}));
    ASSERT_TRUE(v.light.enabled);
    // An unrotated light points along +z; a pitch of 90 degrees turns that to (0, -1, 0).
    EXPECT_TRUE(near(v.light.direction, {0, -1, 0}));
    EXPECT_EQ(v.light.intensity, 0.7f);
    EXPECT_EQ(v.light.color, (Color{1, 0.5f, 0.25f, 1}));

    light->setEnabled(false);
    EXPECT_FALSE(build().light.enabled) << "with every light off only ambient and emission remain";
}

TEST_F(SceneToFrame, LocalLinePointsFollowTheirObject) {
    addCamera("Cam", "MainCamera", 0);
    Object* o = world.createObject("Wire");
    o->setPosition({0, 2, 0});
    auto* line = o->addComponent<LineRenderer>();
    line->points = {{0, 0, 0}, {1, 0, 0}};
    line->useWorldSpace = false;
    Object* single = world.createObject("Dot");
    single->addComponent<LineRenderer>()->points = {{0, 0, 0}};

    FrameView v = build();
    ASSERT_EQ(v.lines.size(), 1u) << "a single point is no line";
    // The local point (1, 0, 0) is moved by the object's position (0, 2, 0). With useWorldSpace
    // set, the same numbers are taken as they stand.
    EXPECT_TRUE(near(v.lines[0].points[1], {1, 2, 0}));
    line->useWorldSpace = true;
    EXPECT_TRUE(near(build().lines[0].points[1], {1, 0, 0}));
}

// A screen ray through the pixel where the drawing puts a point passes through that point: the
// physics queries aim where the player sees.
TEST_F(SceneToFrame, ScreenRaysRunThroughWhatIsDrawnUnderThePixel) {
    Camera* cam = addCamera("Cam", "MainCamera", 0, {3, 4, -6});
    // Pitch, yaw and roll are all non-zero and the camera is off-centre, so a swapped axis or a
    // wrong rotation order cannot cancel out.
    cam->object().setRotation(fromEuler({25, -20, 5}));
    cam->fieldOfView = 50;
    // The camera's own calls below are given no screen size, so these values have to agree with
    // the 1024 by 600 used for the projection.
    world.env().screenWidth = 1024;
    world.env().screenHeight = 600;
    FrameView v = build();
    Vec2 screen(1024, 600);
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(2, 1, 3), Vec3(-1, 3, 1)}) {
        Vec4 clip = projectionMatrix(v.camera, screen.x / screen.y) * viewMatrix(v.camera) * Vec4(p, 1);
        // The division by w turns clip space into the -1 to 1 range, in which the next line finds
        // the pixel.
        Vec3 ndc = Vec3(clip) / clip.w;
        // Pixels count from the top left, so y is flipped: the middle (0, 0) becomes pixel (512,
        // 300), and an ndc y of 1 becomes row 0.
        Vec2 pixel((ndc.x + 1) * 0.5f * screen.x, (1 - ndc.y) * 0.5f * screen.y);
        Ray r = cam->screenPointToRay(pixel);
        Vec3 toPoint = p - r.origin;
        // Takes away the part of the offset that runs along the ray. What remains is the point's
        // distance from the ray, which holds only if the direction has unit length.
        Vec3 off = toPoint - r.direction * glm::dot(toPoint, r.direction);
        EXPECT_LT(glm::length(off), 1e-3f);
        Vec3 seen = cam->worldToScreenPoint(p);
        EXPECT_NEAR(seen.x, pixel.x, 0.05f);
        EXPECT_NEAR(seen.y, pixel.y, 0.05f);
        // The same ray computed from the frame's camera instead of the component. The two must
        // agree, or picking and drawing would drift apart.
        Ray drawn = screenPointToRay(v.camera, pixel, screen);
        EXPECT_TRUE(near(drawn.origin, r.origin, 1e-3f));
        EXPECT_TRUE(near(drawn.direction, r.direction, 1e-4f));
    }
}

TEST_F(SceneToFrame, HeadlessCaptureRefusesWithAClearLine) {
    EXPECT_FALSE(module->captureScreenshot("shot.png", 1));
    EXPECT_TRUE(log::tailContains("screen capture needs a window"));
}

// ----- figures -----

Vec3 partCentre(const std::vector<DrawItem>& items, FigurePart p) { return Vec3(items[static_cast<int>(p)].model[3]); }

// The texture lookup answers 0 for any name, so no image files are needed. The items come back in
// FigurePart order, which partCentre relies on for its index.
std::vector<DrawItem> figureItems(const Figure& f, const Mat4& root, const FigurePoseInput& pose) {
    std::vector<DrawItem> out;
    buildFigure(f, root, pose, [](const std::string&) { return 0; }, out);
    return out;
}

TEST(FigurePose, StandingFigureStandsOnItsOriginFacingForward) {
    Figure f;
    auto items = figureItems(f, Mat4(1.0f), {});
    // An assertion and not an expectation, because partCentre indexes without a bounds check and a
    // short list would be read past its end.
    ASSERT_EQ(items.size(), static_cast<size_t>(kFigurePartCount));
    Vec3 head = partCentre(items, FigurePart::Head);
    Vec3 shoeL = partCentre(items, FigurePart::ShoeL), shoeR = partCentre(items, FigurePart::ShoeR);
    EXPECT_GT(head.y, 1.5f);
    EXPECT_LT(head.y, 2.0f);
    // A shoe centre at half the shoe's height puts the sole exactly on y = 0, the figure's origin.
    EXPECT_NEAR(shoeL.y, f.shoeSize.y * 0.5f, 1e-4f);
    EXPECT_LT(shoeL.x, 0) << "left is -x";
    EXPECT_GT(shoeR.x, 0);
    EXPECT_GT(shoeL.z, 0) << "toes point forward";
    EXPECT_EQ(items[static_cast<int>(FigurePart::Torso)].material.color, f.topColor);
    EXPECT_EQ(items[static_cast<int>(FigurePart::UpperLegL)].material.color, f.bottomColor);
    EXPECT_EQ(items[static_cast<int>(FigurePart::ShoeR)].material.color, f.shoesColor);
}

TEST(FigurePose, BoneRotationsMoveTheChildParts) {
    Figure f;
    FigurePoseInput raised;
    // A hanging arm points to (0, -1). Turned by 170 degrees about z it points to about (0.17,
    // 0.98), up and slightly out to the right.
    raised.bones["RightUpperArm"] = fromEuler({0, 0, 170});  // arm swung up over the head
    auto still = figureItems(f, Mat4(1.0f), {});
    auto posed = figureItems(f, Mat4(1.0f), raised);
    Vec3 handStill = partCentre(still, FigurePart::LowerArmR), handUp = partCentre(posed, FigurePart::LowerArmR);
    EXPECT_GT(handUp.y, partCentre(posed, FigurePart::Head).y - 0.2f);
    EXPECT_LT(handStill.y, partCentre(still, FigurePart::Torso).y);
    EXPECT_TRUE(near(partCentre(posed, FigurePart::LowerArmL), partCentre(still, FigurePart::LowerArmL)))
        << "the other arm stays";

    FigurePoseInput bowed;
    // 60 degrees about x tips the upright spine from (0, 1, 0) to (0, 0.5, 0.87), towards +z,
    // which is forward. The legs do not hang from the spine, so the shoes must not move.
    bowed.bones["Spine"] = fromEuler({60, 0, 0});
    auto bow = figureItems(f, Mat4(1.0f), bowed);
    EXPECT_GT(partCentre(bow, FigurePart::Head).z, 0.3f) << "a bow carries the head forward";
    EXPECT_TRUE(near(partCentre(bow, FigurePart::ShoeL), partCentre(still, FigurePart::ShoeL)));
}

TEST(FigurePose, FootGoalsPlaceTheAnkleAndLookAtTurnsTheHead) {
    Figure f;
    Mat4 root = glm::translate(Mat4(1.0f), Vec3(5, 0, 5)) * glm::mat4_cast(fromEuler({0, 90, 0}));
    IkGoals ik;
    // A step up: the left ankle on a stair 0.3 high, slightly forward (the figure faces +x here).
    Vec3 goal(5.2f, 0.3f + f.shoeSize.y, 4.85f);
    // The goal is for the ankle and not the sole, so its height is the stair's 0.3 plus the height
    // of the shoe.
    ik[IkGoal::LeftFoot].position = goal;
    ik[IkGoal::LeftFoot].positionWeight = 1;
    ik.lookAt.position = Vec3(5, 1.7f, 20);  // far to the figure's left
    ik.lookAt.weight = 1;
    // The target lies at a right angle to the facing direction, and with a clamp weight of 0 the
    // head is expected to turn nearly all the way to it.
    ik.lookAt.clampWeight = 0;
    FigurePoseInput pose;
    // The pose holds only a pointer, so the goals must stay alive until figureItems has returned.
    pose.ik = &ik;
    auto items = figureItems(f, root, pose);
    auto still = figureItems(f, root, {});

    const Mat4& lower = items[static_cast<int>(FigurePart::LowerLegL)].model;
    // The leg's capsule runs from -1 to 1 along its local y, so the two ends give the ankle below
    // and the knee above.
    Vec3 ankle = apply(lower, {0, -1, 0});  // capsule end
    EXPECT_LT(glm::length(ankle - goal), 0.08f) << ankle.x << " " << ankle.y << " " << ankle.z;
    Vec3 knee = apply(lower, {0, 1, 0});
    EXPECT_GT(knee.x, 5.0f) << "the knee bends forward";
    EXPECT_TRUE(near(partCentre(items, FigurePart::ShoeR), partCentre(still, FigurePart::ShoeR)))
        << "a foot without a goal keeps its pose";

    // Column 2 of the model matrix is the head's local +z, the way the face points. It also
    // carries the part's size, hence the normalising.
    Vec3 faceStill = glm::normalize(Vec3(still[static_cast<int>(FigurePart::Head)].model[2]));
    Vec3 faceLook = glm::normalize(Vec3(items[static_cast<int>(FigurePart::Head)].model[2]));
    // The root's yaw of 90 degrees turns the figure's forward from +z to +x. After the look-at, z
    // above 0.9 means the face is within about 26 degrees of +z.
    EXPECT_GT(faceStill.x, 0.99f);
    EXPECT_GT(faceLook.z, 0.9f) << "the head turns to the target";
}

TEST_F(SceneToFrame, LampsBecomeLocalLightsAndTheFirstSunStaysTheSun) {
    addCamera("Cam", "MainCamera", 0);
    Object* sun = world.createObject("Sun");
    sun->addComponent<Light>()->intensity = 0.5f;
    Object* second = world.createObject("SecondSun");
    second->addComponent<Light>()->intensity = 0.9f;
    Object* lamp = world.createObject("Lamp");
    lamp->setPosition({1, 2.5f, 3});
    auto* point = lamp->addComponent<Light>();
    point->type = LightType::Point;
    point->range = 6;
    point->color = {1, 0.8f, 0.6f, 1};
    Object* alarm = world.createObject("Alarm");
    alarm->setPosition({0, 3, 0});
    alarm->setRotation(fromEuler({90, 0, 0}));
    auto* spot = alarm->addComponent<Light>();
    spot->type = LightType::Spot;
    spot->spotAngle = 50;
    spot->intensity = 2;
    Object* dark = world.createObject("SwitchedOff");
    auto* off = dark->addComponent<Light>();
    off->type = LightType::Point;
    off->setEnabled(false);

    FrameView v = build();
    // The second sun is brighter at 0.9, yet the first one created is taken. The choice goes by
    // order and not by intensity.
    EXPECT_EQ(v.light.intensity, 0.5f);
    // Five lights exist: two suns and one switched-off lamp stay out of this list. The assertion
    // also guards the indexing that follows.
    ASSERT_EQ(v.localLights.size(), 2u);
    EXPECT_EQ(v.localLights[0].kind, LocalLightKind::Point);
    EXPECT_TRUE(near(v.localLights[0].position, {1, 2.5f, 3}));
    EXPECT_EQ(v.localLights[0].range, 6);
    EXPECT_EQ(v.localLights[0].color, Color(1, 0.8f, 0.6f, 1));
    EXPECT_EQ(v.localLights[1].kind, LocalLightKind::Spot);
    EXPECT_TRUE(near(v.localLights[1].direction, {0, -1, 0}));
    EXPECT_EQ(v.localLights[1].spotAngleDeg, 50);
    EXPECT_EQ(v.localLights[1].intensity, 2);
    // Spot lamps cast shadows unless told not to; point lamps never do.
    EXPECT_FALSE(v.localLights[0].shadows);
    EXPECT_TRUE(v.localLights[1].shadows);
    spot->shadows = false;
    EXPECT_FALSE(build().localLights[1].shadows);

    // The lights-off room: the sun gone, the lamps still there.
    sun->setActive(false);
    // Both suns have to go, since the second could otherwise move up and keep the frame's main
    // light on.
    second->setActive(false);
    v = build();
    EXPECT_FALSE(v.light.enabled);
    EXPECT_EQ(v.localLights.size(), 2u);
}

TEST_F(SceneToFrame, TheScenesSkyAndFogWinAndWhatItLeavesOutFollowsTheClearColour) {
    addCamera("Cam", "MainCamera", 0);
    world.env().clearColor = {0.2f, 0.4f, 0.6f, 1};
    // Nothing but the clear colour is set here, so this frame holds the derived values. It is kept
    // to show later that fields left unset still use them.
    const FrameView derived = build();
    EXPECT_TRUE(derived.sky.enabled);
    EXPECT_LT(derived.sky.zenith.b, 0.6f) << "a deeper tone of the clear colour overhead";
    EXPECT_GT(derived.sky.horizon.r, 0.2f) << "a pale horizon";
    EXPECT_EQ(derived.fog.color, derived.sky.horizon);
    EXPECT_GT(derived.fog.density, 0.0f);

    // A reference into the world's environment: each assignment below acts on the next build, and
    // earlier ones stay in force.
    SceneAtmosphere& a = world.env().atmosphere;
    a.horizon = Color{0.9f, 0.5f, 0.3f, 1};
    a.fogDensity = 0.05f;
    FrameView v = build();
    EXPECT_EQ(v.sky.horizon, (Color{0.9f, 0.5f, 0.3f, 1}));
    EXPECT_EQ(v.sky.zenith, derived.sky.zenith);
    EXPECT_EQ(v.fog.color, v.sky.horizon) << "the fog keeps the horizon's colour, the scene's one";
    EXPECT_EQ(v.fog.density, 0.05f);

    a.zenith = Color{0, 0, 0.2f, 1};
    a.ground = Color{0.1f, 0.1f, 0.1f, 1};
    a.fogColor = Color{0.5f, 0.5f, 0.5f, 1};
    // An explicit 0 must be told apart from a density never set, which gave a haze above 0 in the
    // first frame.
    a.fogDensity = 0.0f;
    v = build();
    EXPECT_EQ(v.sky.zenith, (Color{0, 0, 0.2f, 1}));
    EXPECT_EQ(v.sky.ground, (Color{0.1f, 0.1f, 0.1f, 1}));
    EXPECT_EQ(v.fog.color, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(v.fog.density, 0.0f) << "density 0 is no fog, not the default haze";
}

TEST_F(SceneToFrame, SeeThroughFadesItsObjectAndChildrenOnly) {
    addCamera("Cam", "MainCamera", 0);
    Object* hero = world.createObject("Hero");
    hero->addComponent<Figure>();
    // The cap is a child of the hero and has no SeeThrough of its own, so it can only fade through
    // its parent.
    Object* cap = world.createObject("Cap", hero);
    cap->addComponent<MeshRenderer>();
    addBox("Crate", {2, 0, 0});
    auto* fade = hero->addComponent<SeeThrough>();
    fade->coverage = 0.3f;

    // Counts the drawn things (primitives and skinned figures) at that coverage, out of all.
    auto count = [&](float coverage) {
        // Builds anew on each call, so a change to the component made just before is counted.
        FrameView v = build();
        size_t n = 0;
        // The comparison adds 1 or 0.
        for (const DrawItem& d : v.items) n += std::abs(d.coverage - coverage) < 1e-6f;
        for (const SkinnedDrawItem& d : v.skinned) n += std::abs(d.coverage - coverage) < 1e-6f;
        return std::pair<size_t, size_t>(n, v.items.size() + v.skinned.size());
    };
    ASSERT_EQ(build().skinned.size(), 1u);
    auto [faded, all] = count(0.3f);
    // The three are the hero's skinned figure, the cap and the crate, so two of them should be
    // faded.
    EXPECT_EQ(all, 3u);
    EXPECT_EQ(faded, all - 1) << "the hero's figure and its cap, not the crate";
    fade->coverage = 7;  // out of range: solid
    EXPECT_EQ(count(1.0f).first, all);
    // Goes back to a valid value first, so that the solid result below comes from switching the
    // component off and not from the out-of-range coverage.
    fade->coverage = 0.3f;
    fade->setEnabled(false);
    EXPECT_EQ(count(1.0f).first, all);
}

TEST_F(SceneToFrame, FiguresDrawTheirStillPoseUnlessRagdolled) {
    addCamera("Cam", "MainCamera", 0);
    Object* o = world.createObject("Inmate");
    auto* fig = o->addComponent<Figure>();
    // Minus 90 degrees about z swings the hanging left arm from (0, -1) to (-1, 0), straight out
    // to the figure's left.
    fig->pose = {{"LeftUpperArm", {0, 0, -90}}};
    FrameView v = build();
    ASSERT_EQ(v.skinned.size(), 1u);
    EXPECT_TRUE(v.items.empty()) << "a figure is one skinned mesh, not parts";
    // The forearm's vertices, carried by their bones.
    const SkinnedDrawItem& item = v.skinned[0];
    Vec3 sum(0);
    int n = 0;
    for (const SkinnedVertex& sv : item.mesh->vertices) {
        // Keeps only vertices bound wholly to the forearm. Those near the elbow follow two bones,
        // and the single bone matrix used below would place them wrongly.
        if (sv.bones.x != static_cast<float>(FigureJoint::LowerArmL) || sv.weights.x < 0.999f) continue;
        sum += Vec3(item.bones.at(static_cast<size_t>(sv.bones.x)) * Vec4(sv.position, 1));
        ++n;
    }
    // Stops before the average divides by zero, should no vertex match.
    ASSERT_GT(n, 0);
    EXPECT_LT(sum.x / static_cast<float>(n), -0.5f) << "the left arm points out sideways";
    // Once ragdolled, the figure must leave both lists: neither its skinned mesh nor separate
    // parts may be drawn from the still pose.
    fig->ragdoll = true;
    v = build();
    EXPECT_TRUE(v.items.empty());
    EXPECT_TRUE(v.skinned.empty());
}

}  // namespace

namespace {

// A falling ball is drawn between its last two physics poses, by how far the frame is past the
// last step; a ball moved by hand is drawn where it was put.
TEST_F(SceneToFrame, FallingBodiesAreDrawnBetweenTheirLastTwoSteps) {
    // SetUp registers only the core and render components, so physics is added here, before the
    // ball gets its collider and body.
    registerPhysicsComponents();
    world.addModule(std::make_unique<PhysicsModule>());
    addCamera("Cam", "MainCamera", 0);
    Object* ball = world.createObject("Ball");
    ball->setPosition({0, 10, 0});
    ball->addComponent<SphereCollider>();
    ball->addComponent<Rigidbody>();
    ball->addComponent<MeshRenderer>();
    // Frames of 0.015 s against steps of 0.02 s: most frames end part-way into the next step.
    float before = 0, after = 0, drawn = 0, alpha = 0;
    for (int i = 0; i < 40; ++i) {
        before = ball->position().y;
        // A frame is shorter than a step, so it holds one step at most, and the height read before
        // it is the pose one step back. Two frames make 0.030 s: one step and 0.010 s over, an
        // alpha of 0.5.
        world.frame(0.015f);
        alpha = world.time().physicsAlpha();
        after = ball->position().y;
        drawn = apply(build().items.at(0).model, {0, 0, 0}).y;
        // Stops at a frame in which a step really moved the ball and alpha is clear of both ends.
        // Near 0 or 1 the drawn height would almost touch one of the two poses and the strict
        // comparisons would prove little.
        if (alpha > 0.2f && alpha < 0.8f && before != after) break;
    }
    // The loop can also end by running out of its 40 frames, and these two assertions catch an
    // alpha that never came into range.
    ASSERT_GT(alpha, 0.2f);
    ASSERT_LT(alpha, 0.8f);
    EXPECT_LT(drawn, before);  // it has started down from the pose before the step...
    EXPECT_GT(drawn, after);   // ...but is not drawn all the way at the pose after it
    // A jump by hand must show at once and in full; blending from the old pose would draw the ball
    // somewhere along the way.
    ball->setPosition({3, 5, 0});
    EXPECT_TRUE(near(apply(build().items.at(0).model, {0, 0, 0}), {3, 5, 0}));
    // With smoothing off, the ball is drawn at its object's own position.
    module->setBodySmoothing(false);
    ball->setPosition({3, after, 0});
    EXPECT_TRUE(near(apply(build().items.at(0).model, {0, 0, 0}), {3, after, 0}));
}

}  // namespace
