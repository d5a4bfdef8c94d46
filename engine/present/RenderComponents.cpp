#include "engine/present/RenderComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/present/BoneAttachment.h"
#include "engine/present/Figure.h"
#include "engine/present/Light.h"
#include "engine/present/LineRenderer.h"
#include "engine/present/MeshRenderer.h"
#include "engine/present/SeeThrough.h"

namespace engine {

void registerRenderComponents() {
    TypeRegistry::add<MeshRenderer>("MeshRenderer");
    TypeRegistry::add<Light>("Light");
    TypeRegistry::add<LineRenderer>("LineRenderer");
    TypeRegistry::add<Figure>("Figure");
    TypeRegistry::add<BoneAttachment>("BoneAttachment");
    TypeRegistry::add<SeeThrough>("SeeThrough");
}

}  // namespace engine
