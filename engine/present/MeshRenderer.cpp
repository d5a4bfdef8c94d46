/*
 * Builds the matrices that place a unit primitive in the world.
 */
#include "engine/present/MeshRenderer.h"

#include "engine/core/Object.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// Scaling applies first, so size does not stretch offset: with size 2 and offset 1, x = 0.5 lands
// at 2.
Mat4 MeshRenderer::shapeMatrix() const { return glm::scale(glm::translate(Mat4(1.0f), offset), size); }

Mat4 MeshRenderer::modelMatrix() const { return object().localToWorld() * shapeMatrix(); }

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("primitive", &MeshRenderer::primitive)
        .field("size", &MeshRenderer::size)
        .field("offset", &MeshRenderer::offset)
        .field("material", &MeshRenderer::material);
}

}  // namespace engine
