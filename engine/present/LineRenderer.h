#pragma once
// A strip of points drawn as a camera-facing ribbon (wires, beams). Unlit.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace engine {

class LineRenderer : public Component {
public:
    std::vector<Vec3> points;
    bool useWorldSpace = true;  // false: points are in the object's local space
    float width = 0.05f;
    Color color{1, 1, 1, 1};
    bool loop = false;

    // The points in world space, as drawn.
    std::vector<Vec3> worldPoints() const;

    static void describe(Describe<LineRenderer>& d);
};

}  // namespace engine
