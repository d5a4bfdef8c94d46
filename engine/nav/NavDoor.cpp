/*
 * Tells whether a door is shut and which box it fills when closed. isShut measures how far the
 * leaf has turned from its closed rotation, while closedVolume leaves that turn out, so the box
 * stays put as the door swings.
 */
#include "engine/nav/NavDoor.h"

#include "engine/core/Object.h"

#include <cmath>

namespace engine {

void NavDoor::describe(Describe<NavDoor>& d) {
    d.field("leaf", &NavDoor::leaf)
        .field("closedRotation", &NavDoor::closedRotation)
        .field("openAngle", &NavDoor::openAngle)
        .field("center", &NavDoor::center)
        .field("size", &NavDoor::size);
}

Object* NavDoor::leafObject() const {
    if (leaf.empty()) return &object();
    return object().findChild(leaf);
}

bool NavDoor::isShut() const {
    if (!isActiveAndEnabled()) return false;
    const Object* l = leafObject();
    // A leaf that is missing or inactive counts as open.
    if (!l || !l->activeInHierarchy()) return false;
    const Quat closed = fromEuler(closedRotation);
    // A quaternion and its negative are the same rotation, hence abs; min keeps rounding from
    // giving acos a NaN. A dot of 0.707 is 45 degrees, doubled to a 90 degree turn.
    const float cosHalf = std::min(1.0f, std::abs(glm::dot(glm::normalize(l->localRotation()), closed)));
    const float turned = 2.0f * std::acos(cosHalf) * kRad2Deg;
    return turned < openAngle;
}

NavDoorVolume NavDoor::closedVolume() const {
    const Object& self = object();
    Vec3 origin = self.position();
    Quat rotation = self.rotation();
    // A door whose leaf is its own object moves with it: put it back where it stands when shut.
    if (leaf.empty()) {
        const Object* parent = self.parent();
        const Quat parentRotation = parent ? parent->rotation() : Quat(1, 0, 0, 0);
        origin = parent ? parent->transformPoint(self.localPosition()) : self.localPosition();
        rotation = parentRotation * fromEuler(closedRotation);
    }
    const Vec3 scale = self.lossyScale();
    NavDoorVolume v;
    v.centre = origin + rotation * (center * scale);
    // A mirroring scale still gives positive half sizes: 2 scaled by -1 becomes 1.
    v.halfSize = glm::abs(size * scale) * 0.5f;
    v.rotation = rotation;
    return v;
}

}  // namespace engine
