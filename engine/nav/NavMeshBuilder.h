#pragma once
// Bakes a navigation mesh with Recast from level geometry. A bake never throws for bad geometry:
// it says why there is no mesh, and the scene goes on without one.
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSettings.h"

#include <memory>
#include <span>
#include <string>

namespace engine {

struct NavBakeResult {
    std::unique_ptr<NavMesh> mesh;  // empty when the bake found nothing to walk on
    std::string error;              // why there is no mesh; empty on success
    explicit operator bool() const { return mesh != nullptr; }
};

class NavMeshBuilder {
public:
    // vertices: world space, y up; indices: three per triangle. The floor inside each door volume
    // becomes polygons of that door (flag kNavDoorFlag), open until NavMesh::setDoorShut.
    static NavBakeResult bake(std::span<const Vec3> vertices, std::span<const int> indices,
                              const NavMeshSettings& settings = {}, std::span<const NavDoorVolume> doors = {});
    static NavBakeResult bake(const NavGeometry& geometry, const NavMeshSettings& settings = {}) {
        return bake(geometry.vertices, geometry.indices, settings, geometry.doors);
    }
};

}  // namespace engine
