#pragma once
// Small scenes for the renderer's lighting features, each drawn by render_features into a PNG of
// its own and read back by render_feature_test. Shared so the checker knows where things stand.
#include "DemoScene.h"
#include "engine/render/PrimitiveMesh.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace features {

using namespace engine;
using demo::item;
using demo::trs;

constexpr int kWidth = 640, kHeight = 360;

// A tall box on a wide floor with the sun low from -x: its shadow falls along +x on the floor.
inline const Vec3 kPillarCentre{-1.5f, 1, 2};  // 1 x 2 x 1
inline const Vec3 kSunFromMinusX{1, -1, 0};
// Lamps over the dark floor.
inline const Vec3 kPointLamp{-2.5f, 1.0f, 2};
inline const Vec3 kSpotLamp{2.5f, 3.0f, 2};
constexpr float kSpotAngle = 40;
// The hero fading: an unlit white box half covered, in front of a black background.
inline const Vec3 kFadedBox{0, 3, 0};
constexpr float kFadedCoverage = 0.5f;
// A world label and the UI panel over its left half.
inline const Vec3 kLabelPos{0, 3, 2};
inline constexpr const char* kLabelText = "EXIT";
inline const Vec4 kPanelRect{200, 100, 120, 120};  // x, y, w, h in pixels
// Fog: two lit boxes, near and far, in a thick blue haze.
inline const Vec3 kNearBox{-1.5f, 1, 2};
inline const Vec3 kFarBox{6, 1, 60};

inline FrameView base() {
    FrameView v;
    v.camera = demo::demoCamera();
    v.clearColor = {0, 0, 0, 1};
    v.ambient = {0.25f, 0.25f, 0.28f, 1};
    v.light.direction = kSunFromMinusX;
    v.light.color = {1, 1, 1, 1};
    v.light.intensity = 1;
    v.light.shadowStrength = 1;
    v.items.push_back(item(Primitive::Plane, trs({0, 0, 0}, {0, 0, 0}, {4, 1, 4}), {0.6f, 0.6f, 0.6f, 1}));
    return v;
}

// A box as a skinned mesh on one bone: the figure path (skinned vertex stage) with the box's shape,
// so the same checks hold for it as for the primitive.
inline SkinnedDrawItem skinnedBox(const Mat4& model, Color color) {
    auto mesh = std::make_shared<SkinnedMeshData>();
    const MeshData box = buildPrimitiveMesh(Primitive::Box);
    for (const MeshVertex& v : box.vertices) mesh->vertices.push_back({v.position, v.normal, v.uv});
    mesh->indices = box.indices;
    mesh->sections.push_back({0, static_cast<std::uint32_t>(box.indices.size())});
    SkinnedDrawItem s;
    s.mesh = std::move(mesh);
    s.bones = {model};
    s.materials.push_back({});
    s.materials[0].color = color;
    return s;
}

// Moves the scene's last drawn box over to the skinned path.
inline FrameView skinnedLast(FrameView v) {
    const DrawItem last = v.items.back();
    v.items.pop_back();
    SkinnedDrawItem s = skinnedBox(last.model, last.material.color);
    s.materials[0].unlit = last.material.unlit;
    s.coverage = last.coverage;
    v.skinned.push_back(std::move(s));
    return v;
}

inline FrameView shadowScene(bool shadows) {
    FrameView v = base();
    v.light.shadows = shadows;
    v.items.push_back(item(Primitive::Box, trs(kPillarCentre, {0, 0, 0}, {1, 2, 1}), {0.7f, 0.7f, 0.7f, 1}));
    return v;
}

inline FrameView lampScene() {
    FrameView v = base();
    v.light.enabled = false;
    v.ambient = {0, 0, 0, 1};
    LocalLightView point;
    point.position = kPointLamp;
    point.range = 3;
    point.intensity = 2;
    v.localLights.push_back(point);
    LocalLightView spot;
    spot.kind = LocalLightKind::Spot;
    spot.position = kSpotLamp;
    spot.direction = {0, -1, 0};
    spot.range = 6;
    spot.intensity = 2;
    spot.spotAngleDeg = kSpotAngle;
    v.localLights.push_back(spot);
    // Switched off: must add nothing.
    LocalLightView off = point;
    off.position = {0, 1, 6};
    off.intensity = 0;
    v.localLights.push_back(off);
    return v;
}

// A skinned box under the point lamp, with no sun and no ambient: only the lamp lights it.
inline const Vec3 kLampLitBox{-2.5f, 0.25f, 2};  // 0.5 cube, its top half a metre under the lamp
inline FrameView skinnedLampScene() {
    FrameView v = lampScene();
    v.skinned.push_back(skinnedBox(trs(kLampLitBox, {0, 0, 0}, {0.5f, 0.5f, 0.5f}), {1, 1, 1, 1}));
    return v;
}

inline FrameView fadeScene() {
    FrameView v;
    v.camera = demo::demoCamera();
    v.clearColor = {0, 0, 0, 1};
    DrawItem box = item(Primitive::Box, trs(kFadedBox, {0, 0, 0}, {2, 2, 2}), {1, 1, 1, 1});
    box.material.unlit = true;
    box.coverage = kFadedCoverage;
    v.items.push_back(box);
    return v;
}

inline FrameView labelScene() {
    FrameView v;
    v.camera = demo::demoCamera();
    v.clearColor = {0, 0, 0, 1};
    Text3D label;
    label.text = std::string(kLabelText);
    label.position = kLabelPos;
    label.size = 1.5f;
    label.color = {0, 1, 0, 1};
    label.billboard = true;
    v.texts.push_back(label);
    OverlayRect panel{kPanelRect.x, kPanelRect.y, kPanelRect.z, kPanelRect.w, {1, 0, 0, 1}};
    v.overlay = std::vector<OverlayItem>(1, OverlayItem(panel));  // gcc 12 misreads a push_back here
    return v;
}

inline FrameView skyScene(float fogDensity) {
    FrameView v = base();
    v.sky.enabled = true;
    v.sky.zenith = {0.1f, 0.2f, 0.6f, 1};
    v.sky.horizon = {0.8f, 0.85f, 0.9f, 1};
    v.fog.density = fogDensity;
    v.fog.color = {0, 0, 1, 1};
    v.items.push_back(item(Primitive::Box, trs(kNearBox), {1, 1, 1, 1}));
    v.items.push_back(item(Primitive::Box, trs(kFarBox, {0, 0, 0}, {4, 4, 4}), {1, 1, 1, 1}));
    return v;
}

// A spot lamp up and to the left shining down to the right, a box hanging half-way along its axis:
// the box's shadow falls on the floor where the axis meets it.
inline const Vec3 kShadowSpot{0.5f, 3.0f, 2};
inline const Vec3 kSpotTarget{2.5f, 0, 2};
inline const Vec3 kSpotCaster{1.5f, 1.5f, 2};  // 0.5 cube
inline FrameView spotShadowScene(bool shadows, int lamps = 1) {
    FrameView v = base();
    v.light.enabled = false;
    v.ambient = {0, 0, 0, 1};
    for (int i = 0; i < lamps; ++i) {
        LocalLightView spot;
        spot.kind = LocalLightKind::Spot;
        // Further lamps stand in the same place: each must shade its own share the same way.
        spot.position = kShadowSpot;
        spot.direction = kSpotTarget - kShadowSpot;
        spot.range = 8;
        spot.intensity = 2.0f / static_cast<float>(lamps);
        spot.spotAngleDeg = 70;
        spot.shadows = shadows;
        v.localLights.push_back(spot);
    }
    v.items.push_back(item(Primitive::Box, trs(kSpotCaster, {0, 0, 0}, {0.5f, 0.5f, 0.5f}), {0.7f, 0.7f, 0.7f, 1}));
    return v;
}

// Two boxes side by side, x -2..0 and 0..2, with a texture black on its left half and white on
// its right, laid from the world at 4 m a repeat: the left box comes out all white, the right all
// black (stretched over each face, each box would be half and half).
inline int gHalvesTexture = 0;  // made by the capturing program before the shots
inline const Vec3 kLaidLeft{-1, 1, 3}, kLaidRight{1, 1, 3};
inline FrameView worldLaidScene() {
    FrameView v = base();
    v.clearColor = {1, 0, 0, 1};
    for (Vec3 at : {kLaidLeft, kLaidRight}) {
        DrawItem box = item(Primitive::Box, trs(at, {0, 0, 0}, {2, 2, 0.2f}), {1, 1, 1, 1});
        box.material.unlit = true;
        box.material.mainTexture = gHalvesTexture;
        box.material.textureScale = 4;
        v.items.push_back(box);
    }
    return v;
}

struct Shot {
    std::string file;
    std::function<FrameView()> build;
};

inline std::vector<Shot> shots() {
    return {{"shadow.png", [] { return shadowScene(true); }},
            {"noshadow.png", [] { return shadowScene(false); }},
            {"lamps.png", lampScene},
            {"fade.png", fadeScene},
            {"skinned-shadow.png", [] { return skinnedLast(shadowScene(true)); }},
            {"skinned-lamps.png", skinnedLampScene},
            {"skinned-fade.png", [] { return skinnedLast(fadeScene()); }},
            {"label.png", labelScene},
            {"sky.png", [] { return skyScene(0); }},
            {"fog.png", [] { return skyScene(0.03f); }},
            {"spot-shadow.png", [] { return spotShadowScene(true); }},
            {"spot-noshadow.png", [] { return spotShadowScene(false); }},
            {"spot-shadow-three.png", [] { return spotShadowScene(true, 3); }},
            {"world-laid.png", worldLaidScene}};
}

}  // namespace features
