#pragma once
// Child weights of a blend tree for given parameter values. Weights are >= 0 and sum to 1.
#include "engine/anim/AnimatorController.h"

#include <vector>

namespace engine {

void blendWeights1D(const std::vector<BlendChild>& children, float x, std::vector<float>& out);
// Gradient-band interpolation over the children's positions (freeform, cartesian).
void blendWeights2DFreeform(const std::vector<BlendChild>& children, Vec2 p, std::vector<float>& out);
// Directions around a centre: blends the two children whose directions enclose the input, and the
// child at (0,0) (if any) by how far the input is from the centre.
void blendWeights2DSimpleDirectional(const std::vector<BlendChild>& children, Vec2 p, std::vector<float>& out);

}  // namespace engine
