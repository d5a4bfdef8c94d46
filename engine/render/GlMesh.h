#pragma once
// A primitive's vertex data uploaded once into a vertex array.
#include "engine/render/PrimitiveMesh.h"

#include <epoxy/gl.h>

namespace engine {

class GlMesh {
public:
    explicit GlMesh(const MeshData& data);
    ~GlMesh();
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;

    // `instances` copies in one call; the vertex stage tells them apart by gl_InstanceID.
    void draw(GLsizei instances = 1) const;

private:
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLsizei indexCount_ = 0;
};

}  // namespace engine
