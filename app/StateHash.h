#pragma once
// The game state in 64 bits, as --hash-every and --expect-hash print and compare it.
#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace app {

// The scene, every active object's world position, the plain fields (numbers, flags, choices,
// texts; not references) of every enabled behaviour on it, and the stored preferences. Built from
// sorted text, so neither addresses nor the order objects were made in count.
std::uint64_t stateHash(engine::World& world);
// The text the hash is taken of, one line per object and key (to see what two runs differ in).
std::string stateText(engine::World& world);

}  // namespace app
