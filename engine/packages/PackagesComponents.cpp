/*
 * Ties three component types to the name strings TypeRegistry holds for them, so changing a string
 * changes the type's data name.
 */
#include "engine/packages/PackagesComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/packages/PatrolPath.h"
#include "engine/packages/Tween.h"

namespace engine {
void registerPackagesComponents() {
    TypeRegistry::add<PatrolPath>("PatrolPath");
    TypeRegistry::add<PositionTween>("PositionTween");
    TypeRegistry::add<RotationTween>("RotationTween");
}
}  // namespace engine
