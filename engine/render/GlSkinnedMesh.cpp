/*
 * Uploads skinned vertices and their indices once, then draws ranges of that index buffer. Call
 * bind() first, then drawSection() for each section wanted, since drawSection() uses whatever
 * vertex array is bound.
 */
#include "engine/render/GlSkinnedMesh.h"

#include <cstddef>

namespace engine {

GlSkinnedMesh::GlSkinnedMesh(const SkinnedMeshData& data) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(SkinnedVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(SkinnedVertex));
    // Records one float attribute against the buffer bound to GL_ARRAY_BUFFER; the indices 0 to 4
    // must match the vertex shader's inputs.
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(SkinnedVertex, position));
    attribute(1, 3, offsetof(SkinnedVertex, normal));
    attribute(2, 2, offsetof(SkinnedVertex, uv));
    // Passed as floats like the rest, so the shader receives bone numbers as a float vector.
    attribute(3, 4, offsetof(SkinnedVertex, bones));
    attribute(4, 4, offsetof(SkinnedVertex, weights));
    glBindVertexArray(0);
}

GlSkinnedMesh::~GlSkinnedMesh() {
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void GlSkinnedMesh::bind() const { glBindVertexArray(vao_); }

void GlSkinnedMesh::drawSection(const SkinnedSection& s) const {
    if (s.indexCount == 0) return;
    // With an element buffer bound, the pointer argument is a byte offset into it: firstIndex 6
    // becomes 6 * 4 = 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(s.firstIndex) * sizeof(std::uint32_t)));
}

}  // namespace engine
