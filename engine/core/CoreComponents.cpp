/*
 * Adds Camera to the type registry under its lookup name.
 */
#include "engine/core/CoreComponents.h"

#include "engine/core/Camera.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void registerCoreComponents() { TypeRegistry::add<Camera>("Camera"); }

}  // namespace engine
