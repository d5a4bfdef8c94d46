/*
 * Fades the hero out as the camera comes close. Each late frame measures the gap between this
 * object and a column standing for the body, turns it into a coverage from 0 to 1 and writes it to
 * the hero's SeeThrough. The faded_ reference remembers who was changed, so a new target or
 * disabling this behaviour restores full coverage.
 */
#include "game/cameras/CloseFade.h"

#include "engine/core/Object.h"
#include "engine/present/SeeThrough.h"
#include "game/cameras/SmoothFollow.h"

#include <algorithm>

namespace game {

using engine::Vec3;

namespace {

// A standing figure: a 0.25 m thick column from the ankles to the top of the head.
constexpr float kBodyBottom = 0.1f, kBodyTop = 1.75f, kBodyRadius = 0.25f;

// The follow target may be a child of the hero, so this climbs to the tagged parent, or keeps the
// target if there is none.
engine::Object* heroOf(engine::Object* target) {
    for (engine::Object* o = target; o; o = o->parent())
        if (o->compareTag("Player")) return o;
    return target;
}

}  // namespace

float CloseFade::distanceToBody(const engine::Object& hero, Vec3 point) {
    const Vec3 up = hero.up(), base = hero.position();
    const float along = std::clamp(glm::dot(point - base, up), kBodyBottom, kBodyTop);
    // A point 1 m in front of the column at height 1 gives 1 - 0.25 = 0.75; inside the column it
    // is 0.
    return std::max(glm::length(point - (base + up * along)) - kBodyRadius, 0.0f);
}

float CloseFade::coverageAt(float distance) const {
    // Without a range to blend over this is a hard switch, which also avoids dividing by zero.
    if (fadeStart <= fadeEnd) return distance < fadeEnd ? 0.0f : 1.0f;
    const float t = engine::clamp01((distance - fadeEnd) / (fadeStart - fadeEnd));
    // Eases both ends: halfway gives 0.5, a quarter of the way about 0.16.
    return t * t * (3 - 2 * t);
}

void CloseFade::setCoverage(engine::Object* hero, float coverage) {
    if (!hero) return;
    auto* s = hero->getComponent<engine::SeeThrough>();
    if (!s) {
        // A hero at full coverage needs no component, so none is added until the first fade.
        if (coverage >= 1) return;
        s = hero->addComponent<engine::SeeThrough>();
    }
    s->coverage = coverage;
}

void CloseFade::lateFrame() {
    auto* follow = object().getComponent<SmoothFollow>();
    engine::Object* hero = follow ? heroOf(follow->target.get()) : nullptr;
    if (faded_.get() != hero) {
        setCoverage(faded_.get(), 1);
        faded_ = hero;
    }
    if (!hero) return;
    setCoverage(hero, coverageAt(distanceToBody(*hero, object().position())));
}

void CloseFade::onDisable() {
    setCoverage(faded_.get(), 1);
    faded_ = nullptr;
}

}  // namespace game
