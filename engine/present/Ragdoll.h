#pragma once
// A ragdoll rig for any Figure. The first time it is needed it gives each of the figure's bones a
// child object on the ragdoll layer with a body, a collider shaped like the drawn part and a ball
// joint to its parent bone's body. While the figure is animated the bone objects stand aside with
// body, collider and joint switched off, out of the physics world; switched to simulated they are
// put where the figure was last drawn and join it, the bodies fall under physics, the colliders
// solid, and the figure draws itself through the bone objects' renderers. A velocity for the fall is given after the switch, when the bodies are
// in the world.
//
// Anything else under the figure that rides on a hand or lower arm (a hand's hit collider, a baton)
// is moved under that arm's bone object when the rig is built, so it falls with the arm.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>
#include <string_view>

namespace engine {

class Figure;

class Ragdoll : public Component {
public:
    static constexpr int kLayer = 8;

    // Kilograms shared out over the bones roughly as a body's weight is.
    float mass = 70.0f;
    // Whether the riders (hand colliders, a baton, the hat) are moved under their bone objects when
    // the rig is built. Off, they keep their places in the hierarchy, which scripts and shop holders
    // address by path, and follow the falling bone objects instead (BoneAttachment).
    bool carryRiders = true;

    static void describe(Describe<Ragdoll>& d) {
        d.field("mass", &Ragdoll::mass).field("carryRiders", &Ragdoll::carryRiders);
    }

    // The rig bone whose object a rider on `attachBone` falls with: the lower arm for a hand.
    static std::string carrierOf(const std::string& attachBone);

    // Makes the bone objects once; later calls do nothing. False when there is no Figure to rig.
    bool build();
    bool built() const { return built_; }
    bool simulated() const { return simulated_; }
    // The object that carries a standard bone's body ("Hips" is the pelvis); null before build().
    Object* boneObject(std::string_view bone) const;

    // Shows the figure as its falling bone objects (or, off, as itself again).
    void setSimulated(bool on);

private:
    // Puts a bone object's body, collider and joint into the physics world, or takes them out.
    static void setInWorld(Object& bone, bool on);
    // Puts the bone objects where the figure was last drawn, for the fall.
    void placeBones();
    bool built_ = false;
    bool simulated_ = false;
    bool warned_ = false;
};

// The switch every falling character uses. Over the rigid bodies and colliders of `root` and all its
// descendants: bodies other than root's own become dynamic when `on`, kinematic when off; colliders
// other than root's own, and other than those on objects named `exemptName`, become solid when `on`
// and triggers when off. A Ragdoll on root is built first and shown falling when `on`.
void switchRagdoll(Object& root, bool on, std::string_view exemptName = {});

}  // namespace engine
