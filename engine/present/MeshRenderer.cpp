#include "engine/present/MeshRenderer.h"

#include "engine/core/Object.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Mat4 MeshRenderer::shapeMatrix() const { return glm::scale(glm::translate(Mat4(1.0f), offset), size); }

Mat4 MeshRenderer::modelMatrix() const { return object().localToWorld() * shapeMatrix(); }

}  // namespace engine
