#include "engine/render/TextureStore.h"

#include "engine/core/Files.h"
#include "engine/core/Spdlog.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Textures of the game are far smaller; this only keeps a wrong path from filling memory.
constexpr std::size_t kMaxImageFileBytes = std::size_t{256} << 20;

GLuint upload(const std::uint8_t* topFirstRgba, int width, int height, bool mipmaps, float anisotropy) {
    // GL wants the bottom row first so that v = 0 is the bottom of the image.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(flipped.data() + row * static_cast<size_t>(height - 1 - y), topFirstRgba + row * static_cast<size_t>(y),
                    row);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        if (anisotropy > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return name;
}

}  // namespace

float textureAnisotropy(const char* renderer, bool hasExtension, float driverMost) {
    if (!hasExtension) return 1;
    // The software rasterizer's anisotropic sampler walks every texel under a pixel's footprint,
    // and a wall seen edge-on from up close (the camera pressed against it in a narrow cell) has a
    // footprint of most of the texture: one such frame took minutes. Its mipmaps alone are fine.
    const std::string name = renderer ? renderer : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (name.find(software) != std::string::npos) return 1;
    }
    return std::clamp(driverMost, 1.0f, 8.0f);
}

TextureStore::TextureStore() {
    // Floors and walls are seen at grazing angles behind the hero; without anisotropy their mipmaps
    // blur them to mush a few metres off.
    const bool hasAnisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    GLfloat most = 1;
    if (hasAnisotropy) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    anisotropy_ = textureAnisotropy(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), hasAnisotropy, most);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = upload(white, 1, 1, false, 1);
}

TextureStore::~TextureStore() {
    for (auto& [id, e] : textures_) glDeleteTextures(1, &e.name);
    glDeleteTextures(1, &white_);
}

int TextureStore::loadFile(const std::string& path) {
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    int w = 0, h = 0, channels = 0;
    std::string bytes, why;
    if (!readWholeFile(path, bytes, why, kMaxImageFileBytes)) {
        spdlog::error("texture: cannot read {}: {}", path, why);
        return 0;
    }
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                            &w, &h, &channels, 4);
    if (!pixels) {
        spdlog::error("texture: cannot read {}: {}", path, stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return 0;
    }
    int id = createRgba(pixels, w, h);
    stbi_image_free(pixels);
    if (id) {
        textures_[id].path = path;
        byPath_[path] = id;
    }
    return id;
}

int TextureStore::createRgba(const std::uint8_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) {
        spdlog::error("texture: bad size {}x{}", width, height);
        return 0;
    }
    int id = nextId_++;
    textures_[id] = {upload(pixels, width, height, true, anisotropy_), width, height, {}};
    return id;
}

void TextureStore::destroy(int id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second.name);
    if (!it->second.path.empty()) byPath_.erase(it->second.path);
    textures_.erase(it);
}

GLuint TextureStore::glName(int id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? white_ : it->second.name;
}

bool TextureStore::size(int id, int& width, int& height) const {
    auto it = textures_.find(id);
    if (it == textures_.end()) return false;
    width = it->second.width;
    height = it->second.height;
    return true;
}

}  // namespace engine
