#pragma once
// Paths to a value on an object, as the console and prefab overrides write them:
//   Child/Path:Component.field.sub[2]   a component's field, a record's member, an array's entry
//   Child/Path.member                   an object's own member (see ObjectMembers.h)
//   ...position.z, ...tint.a            one component of a vector, rotation (Euler degrees) or colour
// A reference field can be followed further (`:Guard.target.position`, `.players[1]:Health.hp`), and a
// component's own object members read through it (`:Guard.name`).
#include "engine/core/Reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;
class Component;
struct MemberInfo;

struct PathStep {
    enum class Kind { Name, Index, Component };
    Kind kind = Kind::Name;
    std::string name;  // a field, member or component type name
    size_t index = 0;
};

struct FieldPath {
    // Names separated by '/' (they may hold spaces and dots); "@Type" for the console's first carrier of
    // a component; empty for the object the path is read from.
    std::string object;
    std::vector<PathStep> steps;
};

// Where the object part ends: at the first ':' or at the first ".member" that names an object member,
// else at the last '.'. Every mistake that needs no object to see is an error here.
bool parseFieldPath(std::string_view text, FieldPath& out, std::string& error);

// Where the path at the start of "PATH VALUE" ends (paths hold spaces only in their object names).
size_t fieldPathEnd(std::string_view line);

// What a path names once walked from its object.
struct FieldTarget {
    Object* object = nullptr;
    Component* component = nullptr;     // with no type and no member: the component itself
    const MemberInfo* member = nullptr;  // one of the object's own members
    const TypeDesc* type = nullptr;      // a value inside the component
    void* storage = nullptr;
    bool enabled = false;  // the component's switch
    bool count = false;    // the length of the array at type/storage
    int part = -1;         // one component of the vector, rotation or colour named above
};

// Walks the path's steps from `object`.
bool walkFieldPath(const FieldPath& path, Object& object, FieldTarget& out, std::string& error);
// The value as the console shows it; an object or component reads as its path.
Json readTarget(const FieldTarget& t);
// Sets the value; a mistake goes to ctx under jsonPath. References are handed to ctx.
bool writeTarget(const FieldTarget& t, const Json& value, ReadContext& ctx, const std::string& jsonPath);
// The kind of value the target holds (a part is a float); null for objects, components and lengths.
const TypeDesc* targetType(const FieldTarget& t);

}  // namespace engine
