/*
 * Builds the table through which an object's members are read and written as JSON. Each entry
 * wraps a typed getter, and a setter where there is one, in closures that go through writeJson and
 * readJson, so a caller needs only a name and a JSON value. The table is made on first use and
 * then shared.
 */
#include "engine/core/ObjectMembers.h"

#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <type_traits>

namespace engine {

namespace {

struct MemberTraits {
    bool world = false;
    const char* slot = nullptr;
    const char* (*check)(const void* value) = nullptr;  // an error for a value the member refuses
};

// T must be the type the getter returns and the setter takes, since its address travels as an
// untyped pointer beside typeOf<T>().
template <class T, class Get, class Set>
MemberInfo member(const char* name, Get get, Set set, MemberTraits traits = {}) {
    MemberInfo m;
    m.name = name;
    m.type = &typeOf<T>();
    m.world = traits.world;
    m.slot = traits.slot ? traits.slot : name;
    m.get = [get](const Object& o) {
        T v = get(o);
        return writeJson(typeOf<T>(), &v);
    };
    // Passing nullptr as the setter leaves m.set empty, which is what marks a member as read-only.
    if constexpr (!std::is_same_v<Set, std::nullptr_t>) {
        m.set = [set, check = traits.check](Object& o, const Json& j, ReadContext& ctx, const std::string& path) {
            // The value is read into a temporary and checked before the setter runs, so a refusal
            // at either step never touches the object.
            T v{};
            if (!readJson(typeOf<T>(), &v, j, ctx, path)) return false;
            if (const char* err = check ? check(&v) : nullptr) {
                ctx.error(path, err);
                return false;
            }
            set(o, v);
            return true;
        };
    }
    return m;
}

// Object::setLayer would quietly clamp 40 to 31; checking first turns it into an error at the
// value's path. The pointer must lead to an int, so this fits only member<int>.
const char* checkLayer(const void* v) {
    int l = *static_cast<const int*>(v);
    return l < 0 || l > 31 ? "expected a layer number from 0 to 31" : nullptr;
}

std::vector<MemberInfo> makeMembers() {
    using O = Object;
    std::vector<MemberInfo> m;
    m.push_back(member<std::string>("name", [](const O& o) { return o.name(); }, [](O& o, const std::string& v) { o.setName(v); }));
    m.push_back(member<std::string>("tag", [](const O& o) { return o.tag(); }, [](O& o, const std::string& v) { o.setTag(v); }));
    m.push_back(member<int>("layer", [](const O& o) { return o.layer(); }, [](O& o, const int& v) { o.setLayer(v); }, {.check = checkLayer}));
    // Read, `active` is whether the object really runs (its parents too); set, it is the object's own switch.
    m.push_back(member<bool>("active", [](const O& o) { return o.activeInHierarchy(); }, [](O& o, const bool& v) { o.setActive(v); }));
    // Unlike `active`, this reads the object's own switch, so it can be true under an inactive
    // parent. Both use the same setter.
    m.push_back(member<bool>("activeSelf", [](const O& o) { return o.activeSelf(); }, [](O& o, const bool& v) { o.setActive(v); },
                             {.slot = "active"}));
    m.push_back(member<Vec3>("localPosition", [](const O& o) { return o.localPosition(); }, [](O& o, const Vec3& v) { o.setLocalPosition(v); },
                             {.slot = "position"}));
    m.push_back(member<Vec3>("position", [](const O& o) { return o.position(); }, [](O& o, const Vec3& v) { o.setPosition(v); },
                             {.world = true, .slot = "position"}));
    m.push_back(member<Quat>("localRotation", [](const O& o) { return o.localRotation(); }, [](O& o, const Quat& v) { o.setLocalRotation(v); },
                             {.slot = "rotation"}));
    m.push_back(member<Quat>("rotation", [](const O& o) { return o.rotation(); }, [](O& o, const Quat& v) { o.setRotation(v); },
                             {.world = true, .slot = "rotation"}));
    // This is the local scale despite the plain name, and the table has no world-space
    // counterpart.
    m.push_back(member<Vec3>("scale", [](const O& o) { return o.localScale(); }, [](O& o, const Vec3& v) { o.setLocalScale(v); }));
    m.push_back(member<int>("childCount", [](const O& o) { return static_cast<int>(o.childCount()); }, nullptr));
    return m;
}

}  // namespace

const std::vector<MemberInfo>& objectMembers() {
    // Never changed after it is built, so pointers returned by objectMember stay good while the
    // program runs.
    static const std::vector<MemberInfo> members = makeMembers();
    return members;
}

const MemberInfo* objectMember(std::string_view name) {
    for (const auto& m : objectMembers())
        if (m.name == name) return &m;
    return nullptr;
}

}  // namespace engine
