#pragma once
// Registers the UI component types under their scene-data names and the texture loader. Idempotent.
namespace engine {
void registerUiComponents();
}
