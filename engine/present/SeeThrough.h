#pragma once
// Fades everything drawn for its object and the object's children to a dithered share of their
// pixels: 1 solid, 0 gone. The follow camera sets it on the hero when it has to come so close that
// the hero would fill the screen.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class SeeThrough : public Component {
public:
    float coverage = 1.0f;

    static void describe(Describe<SeeThrough>& d) { d.field("coverage", &SeeThrough::coverage); }
};

}  // namespace engine
