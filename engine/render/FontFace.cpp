/*
 * Loads a TrueType file into memory and answers text measurements from it. load() reads the bytes,
 * sets up the stb_truetype state and caches the vertical metrics in font units; the measuring
 * methods then multiply font units by scale(px).
 */
#include "engine/render/FontFace.h"

#include "engine/core/Spdlog.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

std::shared_ptr<const FontFace> FontFace::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        spdlog::error("font: cannot open {}", path);
        return nullptr;
    }
    auto face = std::make_shared<FontFace>();
    face->bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file is ruled out first, because the offset lookup reads the header bytes. Index 0
    // picks the first font of a collection.
    int offset = face->bytes_.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->bytes_.data(), 0);
    // info_ keeps a pointer into bytes_, so the buffer must not change or move while the face is
    // in use.
    if (offset < 0 || !stbtt_InitFont(&face->info_, face->bytes_.data(), offset)) {
        spdlog::error("font: {} is not a TrueType font", path);
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info_, &face->ascent_, &face->descent_, &face->lineGap_);
    return face;
}

std::shared_ptr<const FontFace> FontFace::defaultFace() {
    static std::once_flag once;
    static std::shared_ptr<const FontFace> face;
    // A failed load is kept as well: later calls return null without opening the file again.
    std::call_once(once, [] { face = load(kDefaultPath); });
    return face;
}

float FontFace::scale(float px) const { return stbtt_ScaleForPixelHeight(&info_, px); }
float FontFace::ascent(float px) const { return static_cast<float>(ascent_) * scale(px); }
float FontFace::descent(float px) const { return static_cast<float>(descent_) * scale(px); }
float FontFace::lineHeight(float px) const {
    // descent_ is negative, so subtracting it adds its depth. With ascent 1900, descent -500 and
    // gap 100, 24 px gives a scale of 0.01 and a line height of 25.
    return static_cast<float>(ascent_ - descent_ + lineGap_) * scale(px);
}

float FontFace::advance(char32_t codepoint, float px) const {
    int adv = 0, lsb = 0;
    // A character the font lacks gets the advance of glyph 0, the missing-glyph shape.
    stbtt_GetCodepointHMetrics(&info_, static_cast<int>(codepoint), &adv, &lsb);
    return static_cast<float>(adv) * scale(px);
}

float FontFace::kerning(char32_t left, char32_t right, float px) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&info_, static_cast<int>(left), static_cast<int>(right))) *
           scale(px);
}

bool FontFace::hasGlyph(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&info_, static_cast<int>(codepoint)) != 0;
}

}  // namespace engine
