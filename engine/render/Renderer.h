#pragma once
// Draws a FrameView with OpenGL 3.3: lit primitives, line ribbons, world texts, then the 2D
// overlay on top. Needs the window's GL context current for its whole life; destroy it before
// the window.
#include "engine/core/Math.h"
#include "engine/render/FrameView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Renderer {
public:
    // Null with `error` set when the shaders do not build on this driver.
    static std::unique_ptr<Renderer> create(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws into the window's framebuffer of width x height pixels; the overlay is in the same
    // pixels. The view is kept for capturePng.
    void render(const FrameView& view, int width, int height);

    // Draws the last rendered view again at superSize times its size into an offscreen buffer and
    // writes it as a PNG. False (with a log line) when nothing was rendered yet, the size is too
    // large for the driver, or the file cannot be written. A file already at `path` is replaced
    // whole, unless `mayReplace` is false: then it is left as it is and the capture fails.
    bool capturePng(const std::string& path, int superSize = 1, bool mayReplace = true);
    // The same for a given view and size, without a window frame before it.
    bool capturePng(const FrameView& view, int width, int height, const std::string& path, int superSize = 1,
                    bool mayReplace = true);

    // On (the default), opaque things lay down their depth before they are lit, so each pixel is
    // shaded once, and every draw is lit by only the lamps whose range reaches it. Off gives the
    // same picture the slow way; tests compare the two.
    void setFillSaving(bool on);

    // Texture ids for Material::mainTexture and OverlayRect::texture; 0 means failure.
    int loadTexture(const std::string& path);
    int createTexture(const std::uint8_t* rgba, int width, int height);  // rows top first
    void destroyTexture(int id);
    // Pixel size of a texture; {0, 0} for unknown ids.
    Vec2 textureSize(int id) const;

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
