/*
 * Turns scene settings into a baked mesh, and the mesh into a crowd that moves the agents'
 * objects. A bake collects doors and colliders, builds the mesh, sets its doors as they stand and
 * then makes a crowd holding the registered agents. Each physics step passes outside changes
 * (parameters, moved objects, doors) into the crowd, updates it, and writes positions back to the
 * objects. The crowd works on the mesh and agents hold ids from the crowd, so teardown runs in the
 * order ids, crowd, mesh. An agent can be registered without a place in the crowd; placement is
 * tried again on later steps.
 */
#include "engine/nav/NavModule.h"

#include "engine/core/Log.h"
#include "engine/nav/NavDoor.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavTurning.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {

// Floor for the crowd's capacity, which is otherwise twice the number of agents: 10 agents get 32
// slots, 20 agents get 40.
constexpr int kMinCrowd = 32;

// Writes `out` only when the value passes, so a missing or bad key leaves the default that the
// caller put there.
template <class T>
void readNumber(const Json& j, const char* key, T& out, std::vector<std::string>& problems) {
    if (!j.contains(key)) return;
    const Json& v = j[key];
    if (!v.is_number()) {
        problems.push_back(std::string("navigation.") + key + ": not a number");
        return;
    }
    const double d = v.get<double>();
    const std::string_view k(key);
    // These three may not be 0. For the other keys 0 is accepted, since it can carry a meaning, as
    // with edgeMaxLen, where it lifts the limit.
    const bool mustBePositive = k == "cellSize" || k == "cellHeight" || k == "agentHeight";
    if (d < 0 || (mustBePositive && d == 0)) {
        problems.push_back(std::string("navigation.") + key + (mustBePositive ? ": must be above 0" : ": must not be negative"));
        return;
    }
    // For the int fields the cast drops the fraction: a regionMinSize of 8.9 becomes 8.
    out = static_cast<T>(d);
}

// Accepts a JSON boolean only; 0, 1 or a quoted "true" is reported and leaves the default.
void readFlag(const Json& j, const char* key, bool& out, std::vector<std::string>& problems) {
    if (!j.contains(key)) return;
    if (!j[key].is_boolean()) {
        problems.push_back(std::string("navigation.filters.") + key + ": not true or false");
        return;
    }
    out = j[key].get<bool>();
}

}  // namespace

NavModule::NavModule() = default;
// Agents may outlive the module, so they must not keep an id from its crowd or still count as
// registered.
NavModule::~NavModule() {
    for (auto* a : agents_) a->agent_ = {}, a->registered_ = false;
}

// Agents enabled before the module existed are picked up when it is installed. With no crowd yet
// they are only listed; the first bake places them.
NavModule& navigation(World& world) {
    if (auto* m = world.module<NavModule>()) return *m;
    auto* m = world.addModule(std::make_unique<NavModule>());
    for (auto* a : world.findComponents<NavMeshAgent>())
        if (a->isActiveAndEnabled()) m->agentJoined(*a);
    return *m;
}

// Starts from the defaults and overwrites one field at a time, so one bad entry does not cost the
// others. `excluded` is emptied first, while `problems` is only added to.
NavMeshSettings NavModule::readSettings(const Json& nav, std::vector<int>& excluded, std::vector<std::string>& problems) {
    NavMeshSettings s;
    excluded.clear();
    if (nav.is_null()) return s;
    if (!nav.is_object()) {
        problems.push_back("navigation: not an object");
        return s;
    }
    readNumber(nav, "cellSize", s.cellSize, problems);
    readNumber(nav, "cellHeight", s.cellHeight, problems);
    readNumber(nav, "agentHeight", s.agentHeight, problems);
    readNumber(nav, "agentRadius", s.agentRadius, problems);
    readNumber(nav, "agentMaxClimb", s.agentMaxClimb, problems);
    readNumber(nav, "agentMaxSlope", s.agentMaxSlope, problems);
    readNumber(nav, "regionMinSize", s.regionMinSize, problems);
    readNumber(nav, "regionMergeSize", s.regionMergeSize, problems);
    readNumber(nav, "edgeMaxLen", s.edgeMaxLen, problems);
    readNumber(nav, "edgeMaxError", s.edgeMaxError, problems);
    readNumber(nav, "vertsPerPoly", s.vertsPerPoly, problems);
    readNumber(nav, "detailSampleDist", s.detailSampleDist, problems);
    readNumber(nav, "detailSampleMaxError", s.detailSampleMaxError, problems);
    // Checked after the cast to int, so 2.9 has become 2 and fails. A value out of range goes back
    // to the default instead of being clamped.
    if (s.vertsPerPoly < 3 || s.vertsPerPoly > 6) {
        problems.push_back("navigation.vertsPerPoly: must be 3 to 6");
        s.vertsPerPoly = NavMeshSettings{}.vertsPerPoly;
    }
    if (s.agentMaxSlope >= 90.0f) {
        problems.push_back("navigation.agentMaxSlope: must be under 90 degrees");
        s.agentMaxSlope = NavMeshSettings{}.agentMaxSlope;
    }
    if (nav.contains("filters")) {
        const Json& f = nav["filters"];
        if (f.is_object()) {
            readFlag(f, "lowHangingObstacles", s.filters.lowHangingObstacles, problems);
            readFlag(f, "ledgeSpans", s.filters.ledgeSpans, problems);
            readFlag(f, "walkableLowHeightSpans", s.filters.walkableLowHeightSpans, problems);
        } else {
            problems.push_back("navigation.filters: not an object");
        }
    }
    if (nav.contains("partition")) {
        const Json& p = nav["partition"];
        const std::string name = p.is_string() ? p.get<std::string>() : "";
        // The match is exact, case included: "watershed" is reported and the default stays.
        if (name == "Watershed") s.partition = NavPartition::Watershed;
        else if (name == "Monotone") s.partition = NavPartition::Monotone;
        else if (name == "Layers") s.partition = NavPartition::Layers;
        else problems.push_back("navigation.partition: one of Watershed, Monotone, Layers");
    }
    if (nav.contains("excludeLayers")) {
        const Json& l = nav["excludeLayers"];
        if (!l.is_array()) {
            problems.push_back("navigation.excludeLayers: not a list of layer numbers");
        } else {
            for (const Json& v : l) {
                // A bad entry is reported by itself and the rest of the list still counts: [3, 40,
                // 5] excludes layers 3 and 5. A number written as 3.0 is not an integer here and
                // is refused.
                if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32)
                    excluded.push_back(v.get<int>());
                else
                    problems.push_back("navigation.excludeLayers: " + v.dump() + " is not a layer 0..31");
            }
        }
    }
    return s;
}

void NavModule::sceneStarted(World& world, const Json& settings) {
    std::vector<std::string> problems;
    // Without a "navigation" entry this is a null Json, which readSettings takes as all defaults
    // and no problem to report.
    const Json nav = settings.is_object() && settings.contains("navigation") ? settings["navigation"] : Json();
    settings_ = readSettings(nav, excluded_, problems);
    for (const auto& p : problems) log::warn("scene settings: {} (the default is used)", p);
    bake(world);
}

std::vector<NavDoor*> NavModule::collectDoors(World& world) {
    std::vector<NavDoor*> all = world.findComponents<NavDoor>(true);
    std::vector<NavDoor*> doors;
    for (NavDoor* d : all) {
        bool riding = false;
        for (NavDoor* other : all) {
            if (other == d) continue;
            const Object* leaf = other->leafObject();
            // Climbs from the door's own object to the root, so a door sitting directly on another
            // door's leaf counts as riding too. A door without a leaf object carries no others.
            for (const Object* o = &d->object(); o && leaf && !riding; o = o->parent()) riding = o == leaf;
        }
        if (!riding) doors.push_back(d);
    }
    return doors;
}

NavGeometry NavModule::collectGeometry(World& world, const std::vector<NavDoor*>& doors) const {
    NavGeometry g;
    auto walkable = [&](const Collider& c) {
        const Object& o = c.object();
        if (!c.isActiveAndEnabled() || c.isTrigger || o.getComponentInParent<Rigidbody>()) return false;
        if (o.getComponentInParent<NavDoor>()) return false;  // a door leaf: its doorway is baked walkable
        return std::find(excluded_.begin(), excluded_.end(), o.layer()) == excluded_.end();
    };
    for (auto* c : world.findComponents<Collider>()) {
        if (!walkable(*c)) continue;
        const Object& o = c->object();
        ColliderDesc d;
        // The scale goes into fillShape; the corners and vertices below get only the rotation and
        // position. Shapes other than boxes and meshes add nothing to the geometry.
        c->fillShape(d, o.lossyScale());
        const Vec3 pos = o.position();
        const Quat rot = o.rotation();
        if (d.type == ShapeType::Box) {
            g.addBox(pos + rot * d.center, d.size, rot);
        } else if (d.type == ShapeType::Mesh) {
            std::vector<Vec3> verts;
            verts.reserve(d.vertices.size());
            for (const Vec3& v : d.vertices) verts.push_back(pos + rot * (d.center + v));
            std::vector<int> tris;
            bool ok = d.indices.size() % 3 == 0;
            // Every index is checked against the vertex count, and `ok` stays false after the
            // first bad one. With 4 vertices an index of 4 fails, as does a list of 7 indices. The
            // whole collider is then skipped, not just the triangle.
            for (uint32_t i : d.indices) ok = ok && i < verts.size(), tris.push_back(static_cast<int>(i));
            if (!ok) {
                log::warn("{}: MeshCollider has a bad triangle list; it is left out of the navigation mesh", o.path());
                continue;
            }
            g.addTriangles(verts, tris);
        }
    }
    for (const NavDoor* d : doors) g.doors.push_back(d->closedVolume());
    return g;
}

bool NavModule::updateDoors() {
    if (!mesh_) return false;
    bool changed = false;
    for (std::size_t i = 0; i < doors_.size() && static_cast<int>(i) < mesh_->doorCount(); ++i) {
        const NavDoor* d = doors_[i].get();
        // setDoorShut stands left of the || so that it runs for every door; the other way round,
        // the first change would keep the later doors from being updated. A door whose object is
        // gone counts as open.
        changed = mesh_->setDoorShut(static_cast<int>(i), d && d->isShut()) || changed;
    }
    return changed;
}

bool NavModule::bake(World& world) {
    // The crowd must go before the mesh it walks on.
    dropCrowd();
    mesh_.reset();
    // Set before the outcome is known, so that a failed bake is not tried again on every physics
    // step.
    baked_ = true;
    bakeError_.clear();
    doors_.clear();
    for (auto* a : agents_) a->reported_ = false;
    // One list for both: door i of the mesh is the volume baked i-th.
    const std::vector<NavDoor*> doors = collectDoors(world);
    NavGeometry g = collectGeometry(world, doors);
    for (NavDoor* d : doors) doors_.emplace_back(d);
    NavBakeResult r = NavMeshBuilder::bake(g, settings_);
    if (!r) {
        bakeError_ = r.error.empty() ? std::string("navigation bake: no walkable geometry") : r.error;
        log::info("{}", bakeError_);
        return false;
    }
    mesh_ = std::move(r.mesh);
    // The builder leaves all doorways open, so the doors that are shut now are shut before any
    // agent is placed.
    updateDoors();
    makeCrowd(std::max(kMinCrowd, static_cast<int>(agents_.size()) * 2));
    return true;
}

void NavModule::makeCrowd(int capacity) {
    // The crowd is built for a largest radius, so it has to cover the widest agent as well as the
    // baked one.
    float maxRadius = settings_.agentRadius;
    for (auto* a : agents_) maxRadius = std::max(maxRadius, a->radius);
    crowd_ = std::make_unique<NavCrowd>(*mesh_, capacity, maxRadius);
    for (auto* a : agents_) placeAgent(*a);
}

void NavModule::dropCrowd() {
    // The ids belong to the crowd being destroyed. The agents stay registered and can be placed in
    // the next one.
    for (auto* a : agents_) a->agent_ = {};
    crowd_.reset();
}

void NavModule::agentJoined(NavMeshAgent& a) {
    if (a.registered_) return;
    a.registered_ = true;
    a.reported_ = false;
    // Listed before it is placed, because placeAgent compares the length of this list with the
    // crowd's capacity and rebuilds the crowd from it.
    agents_.push_back(&a);
    if (crowd_) placeAgent(a);
}

// Besides its place in the crowd, the agent loses its waiting destination and stop, so they do not
// come back when it joins again. The list holds raw pointers, so an agent has to leave before it
// is destroyed.
void NavModule::agentLeft(NavMeshAgent& a) {
    if (!a.registered_) return;
    if (crowd_ && a.agent_.valid()) crowd_->removeAgent(a.agent_);
    a.agent_ = {};
    a.registered_ = false;
    a.pending_.reset();
    a.pendingStop_ = false;
    std::erase(agents_, &a);
}

bool NavModule::placeAgent(NavMeshAgent& a) {
    if (a.agent_.valid()) return true;
    if (!crowd_) return false;
    // The crowd works with the point on the floor, baseOffset below the object: an object at y 1.2
    // with an offset of 1 is placed at y 0.2. physicsStep adds the offset again.
    const Vec3 at = a.object().position() - Vec3(0, a.baseOffset, 0);
    NavAgentParams p = a.params();
    NavAgentId id = crowd_->addAgent(at, p);
    // Tells a full crowd from a bad position. With 32 slots, the 33rd agent gets here and the new
    // crowd has 66; with slots to spare, the failure is down to where the agent stands.
    if (!id.valid() && static_cast<int>(agents_.size()) >= crowd_->maxAgents()) {
        // Full: a bigger crowd, every agent placed again where it stands and sent on to its destination.
        std::vector<std::pair<NavMeshAgent*, std::optional<Vec3>>> keep;
        for (auto* other : agents_) {
            // Read while the old ids still work, since dropCrowd clears them. Agents without a
            // place hand on the destination they were waiting with.
            keep.emplace_back(other, other->agent_.valid() ? crowd_->destination(other->agent_) : other->pending_);
            if (other->agent_.valid()) other->pendingStop_ = crowd_->isStopped(other->agent_);
        }
        dropCrowd();
        crowd_ = std::make_unique<NavCrowd>(*mesh_, static_cast<int>(agents_.size()) * 2, std::max(settings_.agentRadius, p.radius));
        for (auto& [other, dest] : keep) {
            other->pending_ = dest;
            // This call goes through pending_ to restore the destination and stop. It does not
            // rebuild again, as the new crowd has twice as many slots as there are agents. `a`
            // itself is added afterwards.
            if (other != &a) placeAgent(*other);
        }
        id = crowd_->addAgent(at, p);
    }
    if (!id.valid()) {
        // Warned once per bake or join, although physicsStep keeps trying to place the agent.
        if (!a.reported_) log::warn("{}: NavMeshAgent is not near the navigation mesh; it stays where it is", a.object().path());
        a.reported_ = true;
        return false;
    }
    a.agent_ = id;
    // Records what the crowd was given, so that the next step does not take it for a changed
    // parameter or a moved object.
    a.applied_ = p;
    a.lastWritten_ = a.object().position();
    if (a.pending_) crowd_->setDestination(id, *a.pending_);
    if (a.pendingStop_) crowd_->stop(id);
    a.pending_.reset();
    a.pendingStop_ = false;
    return true;
}

void NavModule::physicsStep(World& world, float dt) {
    if (!baked_) bake(world);  // a world built by code never saw a scene start
    if (!crowd_) {
        for (auto* a : agents_) {
            if (a->reported_) continue;
            log::warn("{}: NavMeshAgent has no navigation mesh in this scene; it stays where it is", a->object().path());
            a->reported_ = true;
        }
        return;
    }
    for (auto* a : agents_) {
        if (!a->agent_.valid() && !placeAgent(*a)) continue;
        const NavAgentParams p = a->params();
        const NavAgentParams& had = a->applied_;
        if (p.radius != had.radius || p.height != had.height || p.maxSpeed != had.maxSpeed ||
            p.maxAcceleration != had.maxAcceleration || p.stoppingDistance != had.stoppingDistance ||
            p.separationWeight != had.separationWeight || p.obstacleAvoidanceType != had.obstacleAvoidanceType) {
            crowd_->setParams(a->agent_, p);
            a->applied_ = p;
        }
        const Vec3 now = a->object().position();
        // A position other than the one last written means something else moved the object, so the
        // agent is warped there instead of being pulled back.
        if (now != a->lastWritten_) crowd_->warp(a->agent_, now - Vec3(0, a->baseOffset, 0));
    }
    // Doors come before the update, so agents already plan around this step's doors when they
    // move.
    if (updateDoors()) crowd_->replan();
    crowd_->update(dt);
    for (auto* a : agents_) {
        if (!a->agent_.valid()) continue;
        Object& o = a->object();
        o.setPosition(crowd_->position(a->agent_) + Vec3(0, a->baseOffset, 0));
        const Vec3 v = crowd_->velocity(a->agent_);
        // The limit is on the squared speed: 1e-6 is 0.001 m/s. Slower agents are left alone, as
        // turnTowards would also remove any tilt of the object. At 120 degrees per second and a dt
        // of 0.02 the turn is at most 2.4 degrees.
        if (a->angularSpeed > 0 && v.x * v.x + v.z * v.z > 1e-6f) o.setRotation(turnTowards(o.rotation(), v, a->angularSpeed, dt));
        // Read back instead of reusing the value set, so that rounding in the object's transform
        // does not look like an outside move next step.
        a->lastWritten_ = o.position();
    }
}

}  // namespace engine
