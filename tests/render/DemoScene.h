#pragma once
// The scene render_demo draws and render_capture_test checks, shared so the checker knows where
// things must appear.
#include "engine/render/FrameView.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace demo {

using namespace engine;

constexpr int kWidth = 640, kHeight = 360, kSuperSize = 2;
// Unlit markers: red on the world's +x side, blue on -x.
inline const Vec3 kRedMarker{3.2f, 0.75f, 1};
inline const Vec3 kBlueMarker{-3.2f, 0.75f, 1};
// An unlit board (in the world, facing the camera) and a UI image (x, y, w, h) showing a 2x2
// texture whose top-left texel alone is light, so an upside-down or mirrored texture shows.
inline const Vec3 kBoardCentre{-1.2f, 2.9f, 1};
inline const Vec4 kSignRect{560, 90, 70, 70};

inline CameraView demoCamera() {
    CameraView c;
    c.position = {0, 3, -8};
    c.rotation = fromEuler({15, 0, 0});
    c.fovDeg = 60;
    return c;
}

inline Mat4 trs(Vec3 pos, Vec3 eulerDeg = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
    return glm::translate(Mat4(1), pos) * glm::mat4_cast(fromEuler(eulerDeg)) * glm::scale(Mat4(1), scale);
}

inline DrawItem item(Primitive p, Mat4 model, Color color) {
    DrawItem d;
    d.primitive = p;
    d.model = model;
    d.material.color = color;
    return d;
}

inline FrameView buildDemoScene(int checker, int updown) {
    FrameView v;
    v.camera = demoCamera();
    v.clearColor = {0.35f, 0.5f, 0.7f, 1};
    v.ambient = {0.25f, 0.25f, 0.28f, 1};
    v.light.direction = {0.4f, -1, 0.6f};
    v.light.color = {1, 0.96f, 0.9f, 1};
    v.light.intensity = 1;

    v.items.push_back(item(Primitive::Plane, trs({0, 0, 0}, {0, 0, 0}, {2, 1, 2}), {0.55f, 0.55f, 0.5f, 1}));
    // Unlit markers: red on the world's +x side, blue on -x. They must show on the right and left.
    DrawItem red = item(Primitive::Box, trs(kRedMarker, {0, 0, 0}, {1.5f, 1.5f, 1.5f}), {1, 0, 0, 1});
    red.material.unlit = true;
    DrawItem blue = item(Primitive::Box, trs(kBlueMarker, {0, 0, 0}, {1.5f, 1.5f, 1.5f}), {0, 0, 1, 1});
    blue.material.unlit = true;
    v.items.push_back(red);
    v.items.push_back(blue);
    v.items.push_back(item(Primitive::Sphere, trs({-1.3f, 0.6f, 0}, {0, 0, 0}, {1.2f, 1.2f, 1.2f}), {0.9f, 0.9f, 0.9f, 1}));
    v.items.push_back(item(Primitive::Capsule, trs({0.2f, 1, 0.5f}), {0.9f, 0.5f, 0.1f, 1}));
    v.items.push_back(item(Primitive::Cylinder, trs({1.5f, 0.6f, -0.5f}, {0, 0, 0}, {0.8f, 0.6f, 0.8f}), {0.3f, 0.7f, 0.4f, 1}));
    DrawItem crate = item(Primitive::Box, trs({-0.6f, 0.5f, -2}, {0, 30, 0}), {1, 1, 1, 1});
    crate.material.mainTexture = checker;
    v.items.push_back(crate);
    // Emissive only: black albedo, so in the dark it is the one thing left glowing.
    DrawItem glow = item(Primitive::Sphere, trs({1.7f, 2.2f, 1}, {0, 0, 0}, {0.7f, 0.7f, 0.7f}), {0, 0, 0, 1});
    glow.material.emission = {0, 1, 0, 1};
    v.items.push_back(glow);
    DrawItem picked = item(Primitive::Box, trs({-2, 2.2f, 2}, {20, 40, 0}, {0.8f, 0.8f, 0.8f}), {0.4f, 0.3f, 0.9f, 1});
    picked.material.highlight = true;
    v.items.push_back(picked);
    // Mirrored by its scale: must look like any other box, not inside-out.
    v.items.push_back(item(Primitive::Box, trs({0.3f, 3.2f, 3}, {0, 25, 0}, {-1, 0.6f, 0.6f}), {0.9f, 0.85f, 0.2f, 1}));
    DrawItem board = item(Primitive::Quad, trs(kBoardCentre, {0, 0, 0}, {1.2f, 1.2f, 1}), {1, 1, 1, 1});
    board.material.unlit = true;
    board.material.mainTexture = updown;
    v.items.push_back(board);
    v.items.push_back(item(Primitive::Quad, trs({2.4f, 1.3f, -2.2f}, {0, 20, 0}, {1.2f, 1.2f, 1}), {1, 1, 1, 0.45f}));

    LineStrip wire;
    wire.points = {{-3, 0.05f, -3}, {-1.5f, 0.6f, -3}, {0, 0.05f, -3}, {1.5f, 0.6f, -3}, {3, 0.05f, -3}};
    wire.width = 0.08f;
    wire.color = {1, 0.85f, 0, 1};
    v.lines.push_back(wire);
    LineStrip ring;
    for (int i = 0; i < 12; ++i) {
        float a = static_cast<float>(i) / 12 * 2 * kPi;
        ring.points.push_back({0.2f + std::cos(a) * 0.9f, 0.02f, 0.5f + std::sin(a) * 0.9f});
    }
    ring.loop = true;
    ring.width = 0.05f;
    ring.color = {0, 0.9f, 0.9f, 1};
    v.lines.push_back(ring);

    Text3D title;
    title.text = "IRONYARD";
    title.position = {0, 4.3f, 4};
    title.size = 1.0f;
    v.texts.push_back(title);
    Text3D label;
    label.text = "Guard";
    label.position = {0.2f, 2.4f, 0.5f};
    label.size = 0.35f;
    label.color = {1, 0.9f, 0.3f, 1};
    label.billboard = true;
    v.texts.push_back(label);

    OverlayRect panel{10, 10, 300, 70, {0, 0, 0, 0.6f}};
    v.overlay.push_back(panel);
    OverlayText objective;
    objective.text = "Objective: create a distraction in the cafeteria and steal the key";
    objective.x = 20;
    objective.y = 16;
    objective.w = 280;
    objective.h = 60;
    objective.fontPx = 18;
    v.overlay.push_back(objective);
    v.overlay.push_back(OverlayRect{120, 320, 400, 20, {0.15f, 0.15f, 0.15f, 1}});
    OverlayRect bar{120, 320, 400, 20, {1, 0, 1, 1}};
    bar.fillAmount = 0.5f;
    v.overlay.push_back(bar);
    OverlayText loading;
    loading.text = "LOADING 50%";
    loading.x = 120;
    loading.y = 294;
    loading.w = 400;
    loading.h = 24;
    loading.fontPx = 16;
    loading.align = TextAlign::MiddleCenter;
    v.overlay.push_back(loading);
    OverlayRect icon{560, 10, 70, 70};
    icon.texture = checker;
    v.overlay.push_back(icon);
    OverlayRect sign{kSignRect.x, kSignRect.y, kSignRect.z, kSignRect.w};
    sign.texture = updown;
    v.overlay.push_back(sign);
    return v;
}

}  // namespace demo
