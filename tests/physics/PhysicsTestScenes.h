/*
 * Builds the colliders, bodies and step loops that the physics tests start from. The box, sphere
 * and capsule builders just fill in a description, and nothing exists in a world until that
 * description goes through addCollider. addFloor and addBall do both steps, and run then advances
 * the world by a fixed time per step.
 */
#pragma once
// Small scene builders shared by the physics tests.
#include "engine/physics/PhysicsWorld.h"

namespace physics_test {

using namespace engine;

inline ColliderDesc boxAt(const Vec3& position, const Vec3& size, int layer = 0, bool trigger = false) {
    ColliderDesc d;
    d.type = ShapeType::Box;
    d.size = size;
    d.layer = layer;
    d.isTrigger = trigger;
    d.pose.position = position;
    return d;
}

inline ColliderDesc sphereAt(const Vec3& position, float radius, int layer = 0, bool trigger = false) {
    ColliderDesc d;
    d.type = ShapeType::Sphere;
    d.radius = radius;
    d.layer = layer;
    d.isTrigger = trigger;
    d.pose.position = position;
    return d;
}

inline ColliderDesc capsule(float radius, float height, int axis = 1, int layer = 0) {
    ColliderDesc d;
    d.type = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = axis;
    d.layer = layer;
    return d;
}

// A 40 x 1 x 40 floor whose top is at y = 0.
inline ColliderId addFloor(PhysicsWorld& w, int layer = 0) {
    // Position is the box's centre, so -0.5 plus half the height of 1 gives the top at 0.
    return w.addCollider(boxAt({0, -0.5f, 0}, {40, 1, 40}, layer));
}

struct Ball {
    BodyId body;
    ColliderId collider;
};

// The position goes on the body and the collider sits at the body's own origin, so bodyPose gives
// the ball's centre. The body is added first because the collider needs its id.
inline Ball addBall(PhysicsWorld& w, const Vec3& position, float radius = 0.5f, int layer = 0, bool gravity = true) {
    BodyDesc b;
    b.pose.position = position;
    b.useGravity = gravity;
    b.angularDrag = 0.0f;
    Ball out;
    out.body = w.addBody(b);
    ColliderDesc c = sphereAt({0, 0, 0}, radius, layer);
    c.body = out.body;
    out.collider = w.addCollider(c);
    return out;
}

inline void run(PhysicsWorld& w, int steps, float dt = 0.02f) {
    for (int i = 0; i < steps; ++i) w.step(dt);
}

}  // namespace physics_test
