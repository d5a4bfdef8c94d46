/*
 * Registers seven drawable component types with the type registry and lists the named fields of a
 * material, a figure bone and a figure. Each field entry pairs a text key with a member pointer,
 * so code working through Describe can reach the member by name.
 */
#include "engine/present/RenderComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Figure.h"
#include "engine/present/Light.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/Ragdoll.h"
#include "engine/present/SeeThrough.h"

namespace engine {

void registerRenderComponents() {
    TypeRegistry::add<MeshRenderer>("MeshRenderer");
    TypeRegistry::add<Light>("Light");
    TypeRegistry::add<LineRenderer>("LineRenderer");
    TypeRegistry::add<Figure>("Figure");
    TypeRegistry::add<BoneAttachment>("BoneAttachment");
    TypeRegistry::add<Ragdoll>("Ragdoll");
    TypeRegistry::add<SeeThrough>("SeeThrough");
}

// buildFrameView copies these six fields into each mesh's draw item, turning the texture name into
// a renderer id and raising a negative textureScale to 0.
void SurfaceMaterial::describe(Describe<SurfaceMaterial>& d) {
    d.field("color", &SurfaceMaterial::color)
        .field("texture", &SurfaceMaterial::texture)
        .field("emission", &SurfaceMaterial::emission)
        .field("highlight", &SurfaceMaterial::highlight)
        .field("unlit", &SurfaceMaterial::unlit)
        .field("textureScale", &SurfaceMaterial::textureScale);
}

void FigureBone::describe(Describe<FigureBone>& d) {
    d.field("bone", &FigureBone::bone).field("rotation", &FigureBone::rotation);
}

// The eight sizes from pelvisSize to shoeSize, together with look, are what
// RenderModule::figureMesh compares to decide on a rebuild. A new field that shapes the mesh has
// to join that key too, or a change to it leaves the old mesh on screen.
void Figure::describe(Describe<Figure>& d) {
    d.field("pelvisSize", &Figure::pelvisSize)
        .field("torsoSize", &Figure::torsoSize)
        .field("headSize", &Figure::headSize)
        .field("upperArm", &Figure::upperArm)
        .field("lowerArm", &Figure::lowerArm)
        .field("upperLeg", &Figure::upperLeg)
        .field("lowerLeg", &Figure::lowerLeg)
        .field("shoeSize", &Figure::shoeSize)
        .field("skinColor", &Figure::skinColor)
        .field("topColor", &Figure::topColor)
        .field("bottomColor", &Figure::bottomColor)
        .field("shoesColor", &Figure::shoesColor)
        .field("skinTexture", &Figure::skinTexture)
        .field("topTexture", &Figure::topTexture)
        .field("bottomTexture", &Figure::bottomTexture)
        .field("shoesTexture", &Figure::shoesTexture)
        .field("emission", &Figure::emission)
        .field("tint", &Figure::tint)
        .field("highlight", &Figure::highlight)
        .field("look", &Figure::look)
        .field("pose", &Figure::pose)
        .field("ragdoll", &Figure::ragdoll);
}

}  // namespace engine
