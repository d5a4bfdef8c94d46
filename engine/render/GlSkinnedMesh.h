#pragma once
// A skinned mesh's vertices uploaded once; drawn a section at a time.
#include "engine/render/SkinnedMesh.h"

#include <epoxy/gl.h>

namespace engine {

class GlSkinnedMesh {
public:
    explicit GlSkinnedMesh(const SkinnedMeshData& data);
    ~GlSkinnedMesh();
    GlSkinnedMesh(const GlSkinnedMesh&) = delete;
    GlSkinnedMesh& operator=(const GlSkinnedMesh&) = delete;

    void bind() const;
    void drawSection(const SkinnedSection& s) const;

private:
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
};

}  // namespace engine
