/*
 * Keeps a record per component class that can be reached by C++ type, through a static pointer for
 * each T, or by name, through a map that owns the records. Registration fills both, so add must
 * run before get, which throws otherwise. Code that holds just a Component* reaches a member by
 * way of self and the field's addr.
 */
#pragma once
// The registry of component types: name, factory, fields and operations.
#include "engine/core/Reflection.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> self;  // the component as its concrete class, for field access
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    bool isBehaviour = false;
    int index = 0;  // registration order: a dense key for per-type tables

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    void* fieldAddr(Component* c, const FieldInfo& f) const { return f.addr(self(c)); }
};

class TypeRegistry {
public:
    // Registers T under `name`. T may offer `static void describe(Describe<T>&)`.
    template <class T>
    static const TypeInfo& add(const char* name) {
        static_assert(std::is_base_of_v<Component, T>);
        // A repeat call for the same T returns the first record: the new name is ignored and no
        // index is used up.
        if (slot<T>()) return *slot<T>();
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        // Cast to T before void*, since the Component base may sit at another address inside T.
        info->self = [](Component* c) -> void* { return static_cast<T*>(c); };
        info->isBehaviour = std::is_base_of_v<Behaviour, T>;
        info->index = nextIndex();
        if constexpr (requires(Describe<T>& d) { T::describe(d); }) {
            Describe<T> d(info->fields, &info->ops);
            T::describe(d);
        }
        const TypeInfo* raw = info.get();
        // Set after describe has run, so calling get<T>() from T's own describe throws.
        slot<T>() = raw;
        types()[name] = std::move(info);
        return *raw;
    }
    template <class T>
    static const TypeInfo& get() {
        if (!slot<T>()) throw std::logic_error("component type used before it was registered");
        return *slot<T>();
    }
    template <class T>
    static bool registered() { return slot<T>() != nullptr; }
    static const TypeInfo* find(std::string_view name);
    static std::vector<std::string> names();

private:
    template <class T>
    static const TypeInfo*& slot() {
        static const TypeInfo* p = nullptr;
        return p;
    }
    // std::less<> permits lookup by string_view without building a string.
    static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>>& types();
    static int nextIndex();
};

}  // namespace engine
