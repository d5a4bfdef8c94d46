// The hero on climbables: the probe that finds something to hold, moving onto it, hanging and
// shuffling along edges, going round corners, climbing wall faces and pulling up over a top.
//
// While climbing the body is kinematic and the hero is placed directly; root motion is ignored.
// Climb targets are told by name and must lie on the climb layers. A target's origin sits on its
// edge (or on the top of its wall), its forward axis points into the face, its local y measures the
// height below the edge and its local x runs along the edge, scaled so that ±0.5 are its ends.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "game/hero/HeroCtrl.h"
#include "game/hero/HeroMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace game {

using namespace engine;

namespace {

// What the probe does with each climbable name; anything else is not climbable.
struct ClimbKind {
    std::string_view name;
    bool top, overhang;
    bool wall;  // a face to climb up, not an edge to hang from
    bool area;
};

constexpr ClimbKind kClimbKinds[] = {
    {"climbObject", false, false, false, false},     {"climbObjectOh", false, true, false, false},
    {"climbObjectTop", true, false, false, false},   {"climbObjectTopOh", true, true, false, false},
    {"climbWall", true, false, true, false},         {"climbArea", false, false, false, true},
};

const ClimbKind* climbKindOf(const Object& o) {
    for (const ClimbKind& k : kClimbKinds)
        if (o.name() == k.name) return &k;
    return nullptr;
}

bool isFaceTarget(const Object* o) { return o && (o->name() == "climbWall" || o->name() == "climbArea"); }

// acos loses everything below a few hundredths of a degree in float; the corner turn waits for
// 0.01 degrees, so the angle is taken from both the sine and the cosine.
float fineAngle(const Vec3& a, const Vec3& b) {
    return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) * kRad2Deg;
}

float phaseOf(const StateInfo& s) { return s.normalizedTime - std::floor(s.normalizedTime); }

}  // namespace

// ----- the probe ---------------------------------------------------------------------------------

void HeroCtrl::CheckClimb() {
    if (!canClimb || !doClimb || !hero) return;
    bool up;
    if (v > 0.2f)
        up = true;
    else if (v < -0.2f)
        up = false;
    else
        return;
    // A target with a top is left by pulling up over it, not by reaching higher.
    if (up && isTop) return;

    // In the air on foot only what is right at the hands can be caught.
    climbCheckDistance = (grounded || baseState != BaseState::Base) ? cacheDist : 0.4f;

    Object& self = *hero;
    const Vec3 hands = self.position() + self.up() * heightOffsetToEdge;
    const Vec3 dir = up ? self.up() : -self.up();
    QueryOptions opts;
    opts.layerMask = static_cast<uint32_t>(climbLayers);
    opts.ignore = &self;
    auto hit = physics(world()).capsuleCast(hands + self.forward(), hands - self.forward(), climbCheckRadius, dir,
                                            climbCheckDistance, opts);
    if (!hit || !hit->object) return;
    Object& target = *hit->object;
    // Everything the hero does on a hold is measured in the hold's own units; one squashed flat
    // would send it to infinity.
    const Vec3 size = target.lossyScale();
    if (std::fabs(size.x) < 1e-4f || std::fabs(size.y) < 1e-4f || std::fabs(size.z) < 1e-4f) {
        log::warn("climb target \"{}\" is scaled to nothing along an axis; it cannot be held", target.path());
        return;
    }
    if (angleBetween(target.right(), self.right()) > 60.0f) return;

    if (&target != curT.get()) {
        curT = &target;
        nextPoint = hit->point;
    }

    const Vec3 e = target.eulerAngles();
    if (up) {
        self.setRotation(fromEuler(Vec3(e.x, e.y, 0)));
    } else {
        self.setRotation(fromEuler(Vec3(0, e.y, 0)));
        isTop = false;
        setBool("Top", false);
    }
    setInt("RandomM", world().random().range(0, 3));

    const ClimbKind* kind = climbKindOf(target);
    if (kind && kind->wall && !up) kind = nullptr;  // a wall face is only climbed from below
    if (kind) {
        if (rb) rb->isKinematic = true;
        if (kind->top) isTop = true;
        if (kind->overhang) isOverhang = true;
        if (kind->wall)
            climbState = grounded ? ClimbState::Wall : ClimbState::Area;
        else if (kind->area)
            climbState = ClimbState::Area;
        else
            climbState = ClimbState::Climb;
    } else {
        climbState = ClimbState::None;
    }

    isClimb = true;
    climbUp = up;
    climbLong = hit->distance > 1.0f;
}

// The probe found a hold while on foot: hand the animator to the climbing controller.
void HeroCtrl::EnterClimb() {
    if (climbState == ClimbState::None || !animCtrl.climb || !a) return;
    // The swap restarts every parameter; the start variant the probe drew is meant for this
    // controller.
    const int variant = a->getInt("RandomM");
    a->setController(animCtrl.climb.ptr);
    setInt("RandomM", variant);
    start(JustHolster());
    baseState = BaseState::Climb;
}

// ----- the handler -------------------------------------------------------------------------------

void HeroCtrl::_Climb() {
    st = a->currentState(0);
    switch (climbState) {
        case ClimbState::Climb:
        case ClimbState::Area:
            ClimbTo();
            reset = false;
            break;
        case ClimbState::Top:
            isTop = false;
            PullUp();
            reset = false;
            break;
        case ClimbState::Corner:
            CornerLerp(climbSpeed);
            reset = false;
            break;
        case ClimbState::Wall:
            WallClimb();
            reset = false;
            break;
        case ClimbState::Edge:
            EdgeClimb();
            reset = false;
            break;
        case ClimbState::None:
            if (!reset) ExitClimb();
            CheckClimb();
            // Caught something again in the step that let go: straight back to climbing rather than
            // standing on foot with a kinematic body.
            if (baseState == BaseState::Base) EnterClimb();
            break;
    }

    if (doJumpDown) {
        climbState = ClimbState::None;
        jumpOffNext = v != 0;
    }

    if (!inTransition()) {
        if (st.isTag("Jump")) setBool("Jump", false);
        if (st.isTag("Oh")) {
            setBool("Overhang", false);
            isOverhang = false;
        }
    }
}

// ----- moving onto a hold ------------------------------------------------------------------------

void HeroCtrl::ClimbTo() {
    if (isClimb) {
        if (climbUp)
            setBool(climbLong ? "Climb" : "ClimbShort", true);
        else
            setBool(climbLong ? "ClimbDown" : "ClimbDownShort", true);
        isClimb = false;
    }
    // Pulling back while still on the ground calls off a grab upwards; a hero lowering itself from
    // a top stands on that top with the stick pulled back, and is not stopped by it.
    if (grounded && v < 0 && climbUp) climbState = ClimbState::None;
    if (st.isTag("Pre")) return;

    Object& self = *hero;
    const Vec3 goal = nextPoint - self.up() * heightOffsetToEdge - self.forward() * climbOffsetToWall;
    const float dt = world().time().deltaTime();
    self.setPosition(lerp(self.position(), goal, dt * climbSpeed * 11.0f));
    if (glm::length(goal - self.position()) <= 0.1f) {
        setBool("Climb", false);
        setBool("ClimbShort", false);
        setBool("ClimbDown", false);
        setBool("ClimbDownShort", false);
        if (isOverhang) setBool("Overhang", true);
        climbState = isFaceTarget(curT.get()) ? ClimbState::Wall : ClimbState::Edge;
    }
}

// ----- hanging on an edge ------------------------------------------------------------------------

void HeroCtrl::EdgeClimb() {
    Object* target = curT.get();
    if (!target) {  // the hold was taken away
        climbState = ClimbState::None;
        return;
    }
    Object& self = *hero;
    const Vec3 p = target->inverseTransformPoint(self.position());
    MatchP(std::fabs(p.z), climbOffsetToWall, Vec3(0, 0, 1), Vec3(0, 0, -1));
    MatchP(std::fabs(p.y), heightOffsetToEdge, Vec3(0, 1, 0), Vec3(0, -1, 0));
    if (isOverhang) setBool("Overhang", true);

    const bool busy = st.isTag("Oh") || inTransition();
    if (!busy) {
        if (h != 0) {
            const bool right = h > 0;
            const Vec3 side = right ? self.right() : -self.right();
            const Vec3 hands = self.position() + self.forward() * climbOffsetToWall + self.up() * heightOffsetToEdge;
            QueryOptions opts;
            opts.layerMask = static_cast<uint32_t>(climbLayers);
            opts.ignore = &self;
            if (auto corner = physics(world()).sphereCast(hands, 0.2f, side, 0.4f, opts); corner && corner->object) {
                nextPoint = corner->point;
                curT = corner->object;
                setBool(right ? "CornerR" : "CornerL", true);
                cornerReach = right ? 0.4f : -0.4f;
                climbState = ClimbState::Corner;
            }
            // Hand over hand: the leading hand reaches in the first half of the cycle, the other
            // follows in the second.
            const bool firstHalf = phaseOf(st) < 0.5f;
            const float s = right ? (firstHalf ? 0.9f : 0.3f) : (firstHalf ? 0.3f : 0.9f);
            const float dt = world().time().deltaTime();
            const Object& along = curT ? *curT : *target;
            self.translate(along.rotation() * Vec3(right ? dt * s : -dt * s, 0, 0), true);
        }
        if (isTop && doClimb) {
            setBool("Top", true);
            climbState = ClimbState::Top;
        }
    }

    if (p.x >= 0.44f) {
        setBool("HangR", true);
        if (p.x >= 0.5f) climbState = ClimbState::None;
    } else if (p.x <= -0.44f) {
        setBool("HangL", true);
        if (p.x <= -0.5f) climbState = ClimbState::None;
    } else {
        setBool("HangL", false);
        setBool("HangR", false);
        if (!inTransition()) CheckClimb();
    }
}

// ----- round a corner ----------------------------------------------------------------------------

void HeroCtrl::CornerLerp(float speed) {
    Object* target = curT.get();
    if (!target) {
        climbState = ClimbState::None;
        return;
    }
    Object& self = *hero;
    const Vec3 goal = nextPoint + self.right() * cornerReach - self.forward() * climbOffsetToWall -
                      self.up() * heightOffsetToEdge;
    const float angle = fineAngle(self.right(), target->right());
    setBool("HangL", false);
    setBool("HangR", false);

    const float rate = (angle <= 15.0f ? 15.0f : 4.0f) * speed;
    const float t = rate * world().time().deltaTime();
    self.setPosition(lerp(self.position(), goal, t));
    self.setRotation(glm::normalize(slerp(self.rotation(), target->rotation(), t)));

    if (angle <= 0.01f) {
        const Vec3 p = target->inverseTransformPoint(self.position());
        MatchP(std::fabs(p.z), climbOffsetToWall, Vec3(0, 0, 1), Vec3(0, 0, -1));
        setBool("CornerL", false);
        setBool("CornerR", false);
        climbState = ClimbState::Edge;
    }
}

// ----- up and down a wall face -------------------------------------------------------------------

void HeroCtrl::WallClimb() {
    if (grounded && v < 0) climbState = ClimbState::None;
    Object* target = curT.get();
    if (!target) {
        climbState = ClimbState::None;
        return;
    }
    Object& self = *hero;
    const Vec3 p = target->inverseTransformPoint(self.position());
    setBool("WallClimb", true);

    if (std::fabs(p.y) < heightOffsetToEdge * 1.1f) {  // the hands reached the top
        setBool("WallClimb", false);
        climbState = ClimbState::Edge;
        return;
    }
    MatchP(std::fabs(p.z), climbOffsetToWall, Vec3(0, 0, 1), Vec3(0, 0, -1));
    if (v == 0) return;
    Vec3 goal;
    if (v > 0) {
        goal = self.transformPoint(Vec3(0, 1, 0));
    } else {
        goal = self.transformPoint(Vec3(0, -1, 0));
        QueryOptions opts;
        opts.layerMask = static_cast<uint32_t>(climbLayers);
        opts.ignore = &self;
        const bool face = physics(world()).raycast(self.position(), self.forward(), climbOffsetToWall, opts).has_value();
        if (!face || grounded) climbState = ClimbState::None;
    }
    self.setPosition(lerp(self.position(), goal, world().time().deltaTime() * climbSpeed * 1.3f));
}

// ----- over the top ------------------------------------------------------------------------------

void HeroCtrl::PullUp() {
    if (!st.isTag("Top") || inTransition()) return;
    const float t = st.normalizedTime;
    if (t > 1) {
        climbState = ClimbState::None;
        return;
    }
    Object& self = *hero;
    const float dt = world().time().deltaTime();
    if (t <= 0.4f) {
        self.translate(Vec3(0, dt * climbSpeed * 8.0f, 0));
        return;
    }
    if (t <= 0.6f)
        self.translate(Vec3(0, 0, dt * climbSpeed * 2.5f));
    else if (rb && rb->isKinematic)
        rb->isKinematic = false;
    // Falling onto the top, not sliding off it.
    if (rb && !rb->isKinematic) rb->setVelocity(Vec3(0, rb->velocity().y, 0));
}

// ----- keeping the distance ----------------------------------------------------------------------

void HeroCtrl::MatchP(float dist, float desiredDist, const Vec3& positive, const Vec3& negative) {
    // Close enough is what reads the same to the centimetre; anything finer only makes the hero
    // tremble against the face.
    char have[32], want[32];
    std::snprintf(have, sizeof have, "%.2f", dist);
    std::snprintf(want, sizeof want, "%.2f", desiredDist);
    if (std::strcmp(have, want) == 0) return;
    const Vec3 dir = dist > desiredDist ? positive : negative;
    const float dt = world().time().deltaTime();
    const float step = std::fabs(dist - desiredDist) > 0.1f ? dt * climbSpeed * (2.0f * smoothDistanceSpeed)
                                                             : dt * climbSpeed / (smoothDistanceSpeed / 1.5f);
    hero->translate(dir * step);
}

// ----- letting go --------------------------------------------------------------------------------

void HeroCtrl::ExitClimb() {
    if (!animCtrl.climb) return;
    if (rb) rb->isKinematic = false;
    isTop = false;
    isOverhang = false;
    if (hero) {
        const float yaw = curT ? curT->eulerAngles().y : hero->eulerAngles().y;
        hero->setRotation(fromEuler(Vec3(0, yaw, 0)));
    }
    curT = nullptr;
    climbState = ClimbState::None;
    if (a && animCtrl.baseC) a->setController(animCtrl.baseC.ptr);
    baseState = BaseState::Base;
    reset = true;
}

}  // namespace game
