#include "engine/physics/PhysicsWorld.h"
#include <gtest/gtest.h>
TEST(X, Y) { engine::PhysicsWorld w; }
