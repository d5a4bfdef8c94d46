/*
 * Enters the agent and door types in the TypeRegistry, each under its class name.
 */
#include "engine/nav/NavComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavDoor.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
void registerNavComponents() {
    TypeRegistry::add<NavMeshAgent>("NavMeshAgent");
    TypeRegistry::add<NavDoor>("NavDoor");
}
}  // namespace engine
