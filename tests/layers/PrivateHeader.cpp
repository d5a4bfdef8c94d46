// The physics module's Bullet internals are its own, even to the game that links it.
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
