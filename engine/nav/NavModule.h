#pragma once
// Navigation for a running World. At scene start it bakes a navigation mesh from the scene's static
// walkable geometry: every live, non-trigger BoxCollider and MeshCollider with no Rigidbody on its
// object or above it, on a layer the scene does not exclude; settings come from the scene file's
// "settings": {"navigation": {...}} (NavMeshSettings names, plus "excludeLayers": [n, ...]).
// Colliders on a NavDoor's object or below it are not baked; its doorway becomes door polygons
// instead. Once per physics step every door is looked at, and a door that opened or shut opens or
// shuts its polygons at once and sends every agent planning again.
// Once per physics step, after the simulation, the crowd moves and each agent's object follows it;
// a kinematic body on an agent reaches its new place in the next simulation step.
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class NavDoor;
class NavMeshAgent;

class NavModule : public Module {
public:
    NavModule();
    ~NavModule() override;

    void sceneStarted(World& world, const Json& settings) override;
    void physicsStep(World& world, float dt) override;

    // Bakes again from what the scene holds now (tools, scenes built by code). False: no mesh.
    bool bake(World& world);
    // The static walkable geometry the bake uses, with the doorways of the doors that count.
    NavGeometry collectGeometry(World& world) const { return collectGeometry(world, collectDoors(world)); }
    // The same with the doors already collected (their volumes go into the geometry in that order).
    NavGeometry collectGeometry(World& world, const std::vector<NavDoor*>& doors) const;
    // The doors the mesh knows, in its door order: every NavDoor (active or not) except one that
    // rides on another door's leaf (it moves with that door and is no doorway of its own).
    static std::vector<NavDoor*> collectDoors(World& world);

    const NavMesh* mesh() const { return mesh_.get(); }
    NavCrowd* crowd() { return crowd_.get(); }
    const std::string& bakeError() const { return bakeError_; }
    NavMeshSettings& settings() { return settings_; }
    std::vector<int>& excludedLayers() { return excluded_; }

    // Scene settings "navigation" object into settings; every problem is a line in `problems`.
    static NavMeshSettings readSettings(const Json& navigation, std::vector<int>& excludedLayers,
                                        std::vector<std::string>& problems);

    // Called by the agents.
    void agentJoined(NavMeshAgent& a);
    void agentLeft(NavMeshAgent& a);
    bool placeAgent(NavMeshAgent& a);  // into the crowd, if there is a mesh

private:
    void makeCrowd(int capacity);
    void dropCrowd();
    // Opens or shuts the mesh's doorways as their doors stand now; true when any changed.
    bool updateDoors();

    NavMeshSettings settings_;
    std::vector<int> excluded_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;  // walks mesh_: declared after it, so it goes first
    std::string bakeError_;
    bool baked_ = false;
    std::vector<NavMeshAgent*> agents_;
    std::vector<Ref<NavDoor>> doors_;  // the mesh's doors, in its order
};

// The world's navigation module; one is installed when the world has none.
NavModule& navigation(World& world);

}  // namespace engine
