/*
 * Gathers quads as triangles in a CPU vector and uploads and draws them when the texture or its
 * mode changes. A pass runs begin, then setTexture and quad as often as needed, then flush;
 * without that last flush the final run is never drawn.
 */
#include "engine/render/SpriteBatch.h"

#include <cstddef>

namespace engine {

// Keeps a reference, so the program must outlive the batch. The attribute slots match the
// locations in kSpriteVertex.
SpriteBatch::SpriteBatch(GlProgram& program) : program_(program) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);
}

SpriteBatch::~SpriteBatch() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

// Drops vertices not yet flushed. The matrix stays in the program for the flushes that follow.
void SpriteBatch::begin(const Mat4& matrix) {
    vertices_.clear();
    texture_ = 0;
    program_.use();
    program_.set("uMatrix", matrix);
    program_.set("uTex", 0);
}

void SpriteBatch::setTexture(GLuint texture, bool alphaOnly) {
    if (texture == texture_ && alphaOnly == alphaOnly_) return;
    // Quads already gathered belong to the old texture, so they must be drawn before the fields
    // change.
    flush();
    texture_ = texture;
    alphaOnly_ = alphaOnly;
}

void SpriteBatch::quad(const Vec3 p[4], const Vec2 uv[4], const Vec4& color) {
    // Two triangles sharing the diagonal from corner 0 to 2.
    for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back({p[i], uv[i], color});
}

void SpriteBatch::flush() {
    if (vertices_.empty()) return;
    program_.use();
    program_.set("uAlphaOnly", alphaOnly_ ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    // The vertex array does not record this binding, and glBufferData needs it.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Orphan and refill: the driver never has to wait for last flush's draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(SpriteVertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
}

}  // namespace engine
