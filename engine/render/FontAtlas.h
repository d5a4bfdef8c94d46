#pragma once
// Glyph bitmaps of one font baked into single-channel GL textures, one atlas per whole pixel
// size, made on first use and kept.
#include "engine/core/Math.h"
#include "engine/render/FontFace.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlyphQuad {
    Vec2 min, max;      // relative to the pen on the baseline, y down, in pixels of the baked size
    Vec2 uvMin, uvMax;  // uvMin at the glyph's top-left
};

class FontAtlas {
public:
    explicit FontAtlas(std::shared_ptr<const FontFace> face);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    const FontFace& face() const { return *face_; }

    // Texture of the atlas at `px` (baked now if needed); 0 if it could not be baked.
    GLuint texture(int px);
    // False for characters without a bitmap (spaces) or outside the baked set.
    bool glyph(int px, char32_t codepoint, GlyphQuad& out);

private:
    struct Page {
        GLuint texture = 0;
        std::unordered_map<char32_t, GlyphQuad> glyphs;
    };
    Page* page(int px);

    std::shared_ptr<const FontFace> face_;
    std::map<int, Page> pages_;
};

}  // namespace engine
