/*
 * Registers the host type; AdNetworkHost::of() calls this before it adds the component.
 */
#include "engine/packages/adnetworks/AdNetworksComponents.h"

#include "engine/core/TypeRegistry.h"
#include "engine/packages/adnetworks/AdNetworkHost.h"

namespace engine {
void registerAdNetworkComponents() { TypeRegistry::add<AdNetworkHost>("AdNetworkHost"); }
}  // namespace engine
