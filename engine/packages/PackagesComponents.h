#pragma once
// Registers the patrol and tween components under their data names (idempotent).
namespace engine {
void registerPackagesComponents();
}
