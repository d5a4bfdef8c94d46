#pragma once
// Marks a doorway for the navigation mesh. The bake leaves the doorway walkable (colliders on this
// object and below it are not baked) and gives the polygons inside the door's volume their own
// door flag; while the door is shut the query filter of agents and path queries skips them.
//
// The door is shut while its leaf (the part that swings) stands within openAngle degrees of
// closedRotation, on an active object, with this component enabled. Whatever turns the leaf (a
// tween, a script, a `set` in the scene) opens and closes the way: the navigation module looks at
// every door once per physics step.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavGeometry.h"

#include <string>

namespace engine {

class Object;

class NavDoor : public Component {
public:
    std::string leaf = "Hinge";      // path of names from this object to the leaf; "" is this object
    Vec3 closedRotation{0.0f};       // the leaf's local rotation (degrees) when shut
    float openAngle = 30.0f;         // turned this far from shut (degrees), the way is open
    Vec3 center{0.0f, 1.1f, 0.0f};   // doorway volume in this object's space with the door shut
    Vec3 size{1.2f, 2.2f, 0.6f};

    static void describe(Describe<NavDoor>& d);

    Object* leafObject() const;
    bool isShut() const;
    // The doorway in world space as it lies with the door shut, wherever the leaf stands now.
    NavDoorVolume closedVolume() const;
};

}  // namespace engine
