#include "engine/physics/PhysicsWorld.h"
#include <gtest/gtest.h>
TEST(X, Z) { engine::PhysicsWorld w; }
