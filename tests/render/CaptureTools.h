#pragma once
// What the capturing programs and their checkers share: a window with a renderer for the first,
// a decoded PNG for the second.
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace capture {

// A window of that size and a renderer in it; exit status 0 when both are there, else the one the
// program should end with (2: no display, 1: the renderer failed), the reason printed.
struct Rig {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    int status = 0;
};

inline Rig openRig(const char* title, int width, int height) {
    Rig rig;
    std::string error;
    engine::WindowConfig config;
    config.title = title;
    config.width = width;
    config.height = height;
    rig.window = engine::Window::create(config, error);
    if (!rig.window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        rig.status = 2;
        return rig;
    }
    rig.renderer = engine::Renderer::create(error);
    if (!rig.renderer) {
        std::fprintf(stderr, "%s: %s\n", title, error.c_str());
        rig.status = 1;
    }
    return rig;
}

struct Image {
    int w = 0, h = 0;
    std::shared_ptr<unsigned char> px;
    const unsigned char* at(int x, int y) const { return px.get() + (static_cast<size_t>(y) * w + x) * 3; }
    float luminance(int x, int y) const {
        const unsigned char* p = at(x, y);
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
};

// The picture NAME in the folder the environment variable DIR_VARIABLE names; empty when unset or unreadable.
inline Image load(const char* dirVariable, const std::string& name) {
    Image img;
    const char* dir = std::getenv(dirVariable);
    if (!dir) return img;
    int channels = 0;
    unsigned char* data = stbi_load((std::string(dir) + "/" + name).c_str(), &img.w, &img.h, &channels, 3);
    if (data) img.px.reset(data, stbi_image_free);
    return img;
}

}  // namespace capture
