#pragma once

namespace engine {
// Registers the component types the core itself offers (the camera).
void registerCoreComponents();
}  // namespace engine
