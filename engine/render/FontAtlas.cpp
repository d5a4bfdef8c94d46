/*
 * Bakes a font's glyphs into one GL texture per pixel size and hands out quads that place and
 * sample them. texture() and glyph() both go through page(), which bakes a size on its first
 * request and remembers the outcome. Either call can therefore issue GL commands, so a context
 * must be current, and a bake leaves its new texture bound.
 */
#include "engine/render/FontAtlas.h"

#include "engine/core/Spdlog.h"
#include "engine/render/TextLayout.h"

#include <stb_truetype.h>

namespace engine {

FontAtlas::FontAtlas(std::shared_ptr<const FontFace> face) : face_(std::move(face)) {}

// Sizes that failed to bake hold texture 0, which glDeleteTextures ignores.
FontAtlas::~FontAtlas() {
    for (auto& [px, p] : pages_) glDeleteTextures(1, &p.texture);
}

FontAtlas::Page* FontAtlas::page(int px) {
    if (auto it = pages_.find(px); it != pages_.end()) return it->second.texture ? &it->second : nullptr;
    // The entry is made before baking, so a failed size stays behind with texture 0 and later
    // calls return null without trying again. Map nodes do not move, so page pointers stay valid
    // as other sizes are added.
    Page& p = pages_[px];

    auto cps = bakedCodepoints();
    std::vector<int> codepoints(cps.begin(), cps.end());
    std::vector<stbtt_packedchar> chars(codepoints.size());
    // Small sizes get horizontal oversampling so thin strokes stay sharp.
    const int oversample = px < 40 ? 2 : 1;

    // Tries sides of 256, 512, 1024, 2048 and 4096 until all glyphs fit. The GL texture is created
    // only after packing succeeds, so failed tries leave nothing to free.
    for (int side = 256; side <= 4096; side *= 2) {
        std::vector<unsigned char> bitmap(static_cast<size_t>(side) * static_cast<size_t>(side));
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, bitmap.data(), side, side, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&ctx, static_cast<unsigned>(oversample), 1);
        stbtt_pack_range range{};
        range.font_size = static_cast<float>(px);
        range.array_of_unicode_codepoints = codepoints.data();
        range.num_chars = static_cast<int>(codepoints.size());
        range.chardata_for_range = chars.data();
        int ok = stbtt_PackFontRanges(&ctx, face_->data(), 0, &range, 1);
        stbtt_PackEnd(&ctx);
        if (!ok) continue;

        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        const float inv = 1.0f / static_cast<float>(side);
        for (size_t i = 0; i < chars.size(); ++i) {
            const stbtt_packedchar& c = chars[i];
            if (c.x1 <= c.x0 || c.y1 <= c.y0) continue;
            GlyphQuad q;
            // Offsets are in pixels of the baked size, while x0 to x1 counts atlas texels, which
            // run twice as dense across when oversampled. The quad's size must therefore come from
            // the offsets. With side 512, an x0 of 128 gives u = 0.25.
            q.min = {c.xoff, c.yoff};
            q.max = {c.xoff2, c.yoff2};
            q.uvMin = {static_cast<float>(c.x0) * inv, static_cast<float>(c.y0) * inv};
            q.uvMax = {static_cast<float>(c.x1) * inv, static_cast<float>(c.y1) * inv};
            p.glyphs.emplace(static_cast<char32_t>(codepoints[i]), q);
        }
        return &p;
    }
    spdlog::error("font: cannot bake an atlas at {} px", px);
    return nullptr;
}

GLuint FontAtlas::texture(int px) {
    Page* p = page(px);
    return p ? p->texture : 0;
}

bool FontAtlas::glyph(int px, char32_t codepoint, GlyphQuad& out) {
    Page* p = page(px);
    if (!p) return false;
    auto it = p->glyphs.find(codepoint);
    if (it == p->glyphs.end()) return false;
    out = it->second;
    return true;
}

}  // namespace engine
