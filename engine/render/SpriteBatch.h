#pragma once
// Coloured, textured triangles gathered on the CPU and drawn in as few calls as the texture
// changes allow: overlay rects and glyphs, world text and line ribbons all go through here.
#include "engine/core/Math.h"
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace engine {

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

class SpriteBatch {
public:
    explicit SpriteBatch(GlProgram& program);
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void begin(const Mat4& matrix);
    // alphaOnly: the texture is a one-channel glyph mask that scales the vertex colour's alpha.
    void setTexture(GLuint texture, bool alphaOnly);
    // Corners in order around the quad; uvs match.
    void quad(const Vec3 p[4], const Vec2 uv[4], const Vec4& color);
    void flush();

private:
    GlProgram& program_;
    GLuint vao_ = 0, vbo_ = 0;
    GLuint texture_ = 0;
    bool alphaOnly_ = false;
    std::vector<SpriteVertex> vertices_;
};

}  // namespace engine
