#pragma once
// Registers the navigation components under their data names (idempotent).
namespace engine {
void registerNavComponents();
}
