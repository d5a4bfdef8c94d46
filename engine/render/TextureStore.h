#pragma once
// GL textures by small integer id, so frame descriptions can name a texture without GL types.
// Id 0 is "no texture" and samples as plain white.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

// The anisotropy mipmapped textures get from this driver: up to 8 where the extension is, none on
// software rasterizers.
float textureAnisotropy(const char* renderer, bool hasExtension, float driverMost);

class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // PNG (or any format stb_image reads). The same path gives the same id. 0 with a log line when
    // the file is missing or unreadable.
    int loadFile(const std::string& path);
    // Tightly packed RGBA8 rows, top row first. 0 when the size is not positive.
    int createRgba(const std::uint8_t* pixels, int width, int height);
    void destroy(int id);

    // White for 0 and for unknown ids, so a bad id draws plain instead of failing.
    GLuint glName(int id) const;
    bool size(int id, int& width, int& height) const;
    GLuint white() const { return white_; }

private:
    struct Entry {
        GLuint name = 0;
        int width = 0, height = 0;
        std::string path;
    };
    std::unordered_map<int, Entry> textures_;
    std::unordered_map<std::string, int> byPath_;
    int nextId_ = 1;
    GLuint white_ = 0;
    float anisotropy_ = 1;
};

}  // namespace engine
