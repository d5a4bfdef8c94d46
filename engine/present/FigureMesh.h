#pragma once
// One smooth skinned mesh per character, generated from the figure's skeleton and look: limbs as
// tubes whose rings near a joint follow both bones, so elbows and knees bend without seams; hands,
// shoes and a head with eyes, brows, nose, mouth, ears and hair; headwear, glasses and gear from the
// look. GL-free, so tests can pose it and see where its vertices go.
#include "engine/present/FigureBuilder.h"
#include "engine/present/FigureLook.h"
#include "engine/render/SkinnedMesh.h"

#include <memory>
#include <vector>

namespace engine {

// The mesh's sections, in this order; each takes one material.
enum class FigureSection { Skin, Top, Bottom, Shoes, Hair, EyeWhite, Eye, Mouth, Headwear, Gear, Lens };
inline constexpr int kFigureSectionCount = 11;

// Built in the bind pose (standing, figureJointFrames with no rotations); bone i is FigureJoint i.
std::shared_ptr<SkinnedMeshData> buildFigureMesh(const Figure& figure, const FigureLook& look);

// Skinning matrices for a pose: each takes a bind-pose vertex of its bone to the world.
std::vector<Mat4> figureSkinMatrices(const Figure& figure, const Mat4& root, const FigurePoseInput& pose);

// The look a figure without a `look` wears: its own colours and textures, short hair.
FigureLook lookFromFigure(const Figure& figure);

// Materials for the sections: the look's colours and textures, except that a part whose texture is
// set on the figure (the shop's outfit) takes the figure's texture and colour. `texture` turns a texture name into a renderer id.
std::vector<Material> figureMaterials(const Figure& figure, const FigureLook& look,
                                      const std::function<int(const std::string&)>& texture);

}  // namespace engine
