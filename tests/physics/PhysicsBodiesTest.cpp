#include "engine/physics/PhysicsWorld.h"
#include <gtest/gtest.h>
TEST(X, W) { engine::PhysicsWorld w; }
