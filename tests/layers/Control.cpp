// A camera behaviour may use the engine modules it declares and its own headers.
#include "engine/physics/PhysicsWorld.h"
#include "game/cameras/SmoothFollow.h"
