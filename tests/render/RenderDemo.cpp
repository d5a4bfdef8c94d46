// Opens a window, draws a small lit scene with lines, world text and UI for a few frames, and
// captures it twice: as lit, and with ambient black and the light off.
//   render_demo <lit.png> <dark.png>
// Exit 0 on success, 2 without a display, 1 on any other failure.
#include "CaptureTools.h"
#include "DemoScene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace engine;
using namespace demo;

namespace {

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

    capture::Rig rig = capture::openRig("render_demo", kWidth, kHeight);
    if (rig.status) return rig.status;
    auto& window = rig.window;
    auto& renderer = rig.renderer;

    int checker = renderer->loadTexture(writeCheckerPng());
    if (!checker || renderer->textureSize(checker) != Vec2(8, 8)) {
        std::fprintf(stderr, "render_demo: the checker texture did not load as 8x8\n");
        return 1;
    }
    if (renderer->loadTexture("/nonexistent/none.png") != 0) {
        std::fprintf(stderr, "render_demo: a missing texture file gave an id\n");
        return 1;
    }

    // 2x2, top row first: only the top-left texel is light.
    const std::uint8_t updownPixels[] = {230, 230, 230, 255, 20, 20, 20, 255, 20, 20, 20, 255, 20, 20, 20, 255};
    int updown = renderer->createTexture(updownPixels, 2, 2);
    FrameView view = buildDemoScene(checker, updown);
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
