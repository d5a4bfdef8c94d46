#pragma once
// Registers the ad networks' host component (idempotent).
namespace engine {
void registerAdNetworkComponents();
}
