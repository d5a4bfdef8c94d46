#include "engine/nav/NavComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
void registerNavComponents() { TypeRegistry::add<NavMeshAgent>("NavMeshAgent"); }
}  // namespace engine
