#pragma once
// An object's own members (name, tag, layer, active flag, transform...), described once. Scene nodes,
// prefab overrides and the console read and write them through this table, so they all mean the same:
// `position` and `rotation` are in the world, `localPosition` and `localRotation` in the parent.
#include "engine/core/Reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

struct MemberInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    std::function<Json(const Object&)> get;
    // Empty for read-only members. A bad value goes to ctx under jsonPath and leaves the object as it was.
    std::function<bool(Object&, const Json& value, ReadContext& ctx, const std::string& jsonPath)> set;
    // World-space members depend on the parents' transforms: a loader sets them once those are final.
    bool world = false;
    // Members that set the same thing share a slot (position and localPosition, active and activeSelf).
    std::string slot;
};

// In the order a loader applies them.
const std::vector<MemberInfo>& objectMembers();
const MemberInfo* objectMember(std::string_view name);

}  // namespace engine
