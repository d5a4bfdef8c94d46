// Opens a window, draws a small lit scene with lines, world text and UI for a few frames, and
// captures it twice: as lit, and with ambient black and the light off.
//   render_demo <lit.png> <dark.png>
// Exit 0 on success, 2 without a display, 1 on any other failure.
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 640, kHeight = 360, kSuperSize = 2;

Mat4 trs(Vec3 pos, Vec3 eulerDeg = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
    return glm::translate(Mat4(1), pos) * glm::mat4_cast(fromEuler(eulerDeg)) * glm::scale(Mat4(1), scale);
}

DrawItem item(Primitive p, Mat4 model, Color color) {
    DrawItem d;
    d.primitive = p;
    d.model = model;
    d.material.color = color;
    return d;
}

std::string writeCheckerPng() {
    std::vector<unsigned char> px(8 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool on = ((x / 2) + (y / 2)) % 2 == 0;
            unsigned char* p = &px[static_cast<size_t>((y * 8 + x) * 4)];
            p[0] = on ? 240 : 40;
            p[1] = on ? 200 : 40;
            p[2] = on ? 60 : 40;
            p[3] = 255;
        }
    }
    auto path = std::filesystem::temp_directory_path() / "ironyard_render_demo_checker.png";
    if (!stbi_write_png(path.c_str(), 8, 8, 4, px.data(), 8 * 4)) return {};
    return path.string();
}

FrameView buildScene(int checker) {
    FrameView v;
    v.camera.position = {0, 3, -8};
    v.camera.rotation = fromEuler({15, 0, 0});
    v.camera.fovDeg = 60;
    v.clearColor = {0.35f, 0.5f, 0.7f, 1};
    v.ambient = {0.25f, 0.25f, 0.28f, 1};
    v.light.direction = {0.4f, -1, 0.6f};
    v.light.color = {1, 0.96f, 0.9f, 1};
    v.light.intensity = 1;

    v.items.push_back(item(Primitive::Plane, trs({0, 0, 0}, {0, 0, 0}, {2, 1, 2}), {0.55f, 0.55f, 0.5f, 1}));
    // Unlit markers: red on the world's +x side, blue on -x. They must show on the right and left.
    DrawItem red = item(Primitive::Box, trs({3.2f, 0.75f, 1}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}), {1, 0, 0, 1});
    red.material.unlit = true;
    DrawItem blue = item(Primitive::Box, trs({-3.2f, 0.75f, 1}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}), {0, 0, 1, 1});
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
    return v;
}

bool showFrames(Window& window, Renderer& renderer, const FrameView& view, int frames) {
    std::vector<SDL_Event> events;
    for (int i = 0; i < frames; ++i) {
        events.clear();
        if (window.pollEvents(events).closeRequested) return false;
        WindowSize s = window.drawableSize();
        renderer.render(view, s.width, s.height);
        window.swapBuffers();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_demo <lit.png> <dark.png>\n");
        return 1;
    }
    const std::string litPath = argv[1], darkPath = argv[2];
    for (const auto& p : {litPath, darkPath}) {
        std::error_code ec;
        std::filesystem::remove(p, ec);  // a stale picture must never pass for a new one
        auto dir = std::filesystem::path(p).parent_path();
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    }

    std::string error;
    WindowConfig config;
    config.title = "render_demo";
    config.width = kWidth;
    config.height = kHeight;
    auto window = Window::create(config, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto renderer = Renderer::create(error);
    if (!renderer) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
    }

    int checker = renderer->loadTexture(writeCheckerPng());
    if (!checker || renderer->textureSize(checker) != Vec2(8, 8)) {
        std::fprintf(stderr, "render_demo: the checker texture did not load as 8x8\n");
        return 1;
    }
    if (renderer->loadTexture("/nonexistent/none.png") != 0) {
        std::fprintf(stderr, "render_demo: a missing texture file gave an id\n");
        return 1;
    }

    FrameView view = buildScene(checker);
    WindowSize s = window->drawableSize();
    if (s.width != kWidth || s.height != kHeight) spdlog::warn("render_demo: drawable is {}x{}", s.width, s.height);
    if (!showFrames(*window, *renderer, view, 5) || !renderer->capturePng(litPath, kSuperSize)) return 1;
    if (renderer->capturePng("/nonexistent-dir/none.png", 1)) {
        std::fprintf(stderr, "render_demo: a capture to an unwritable path reported success\n");
        return 1;
    }

    view.ambient = {0, 0, 0, 1};
    view.light.enabled = false;
    if (!showFrames(*window, *renderer, view, 3) || !renderer->capturePng(darkPath, kSuperSize)) return 1;
    return 0;
}
