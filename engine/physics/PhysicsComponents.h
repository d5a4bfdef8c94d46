#pragma once
// Registers the physics components under their data names (idempotent).
namespace engine {
void registerPhysicsComponents();
}
