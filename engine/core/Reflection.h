/*
 * Builds run-time descriptions of C++ types, so that code holding only a void pointer can read,
 * write, copy and call what lies behind it. typeOf<T>() picks a branch at compile time and fills
 * one static TypeDesc per type, going through typeOf again for vector elements and record fields.
 * A type's describe() feeds a Describe object, which appends to vectors owned by the caller. The
 * void pointers carry no type, so the caller must pair a description with storage of exactly that
 * type. Asset fields also need a loader installed for their asset type before a name is set.
 */
#pragma once
// Reflection: every component describes its fields (in declaration order, with their defaults) and its
// public operations. The same description serves scene loading, copies of prefabs, messages sent by
// name, button bindings, state dumps and the console.
#include "engine/core/Component.h"
#include "engine/core/ErrorList.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

using Json = nlohmann::json;
class Object;
class Component;
class World;

std::string valueToString(const Value& v);

// The kind tells which group of TypeDesc members is filled. Check it before calling one of the
// std::function members, because calling an unset one throws std::bad_function_call.
enum class Kind { Bool, Int, Float, String, Vec2, Vec3, Vec4, Color, Quat, Enum, ObjectRef, ComponentRef, Asset, Array, Record };

struct TypeDesc;
struct TypeInfo;

struct FieldInfo {
    std::string name;
    // Borrowed from the static inside typeOf, so it stays valid until the program shuts down and
    // is not freed here.
    const TypeDesc* type = nullptr;
    std::function<void*(void*)> addr;  // owner (the concrete class or record) -> field storage
};

using EnumEntries = std::vector<std::pair<std::string, int>>;
// `text` is the enumerator list as spelled in the source: IRONYARD_ENUM(Mode, Off, On) passes
// "Off, On".
EnumEntries parseEnumEntries(const char* text);

// Reading values from data. References to objects are handed to the context, which resolves them
// when every object of the file exists (or at once, for the console).
class ReadContext {
public:
    virtual ~ReadContext() = default;
    std::string file;
    // Borrowed from whoever started the read; it has to outlive the context.
    ErrorList* errors = nullptr;
    void error(const std::string& jsonPath, const std::string& message) const;
    // `target` receives the object (for ObjectRef) or the component of `type.refComponent` on it.
    virtual void objectRef(Handle* target, const Json& value, const std::string& jsonPath, const TypeDesc& type) = 0;
};

// One flat struct serves all kinds. typeOf sets `copy` for every type and otherwise only the group
// that belongs to the kind.
struct TypeDesc {
    Kind kind = Kind::Int;
    std::string name;
    // Arrays
    const TypeDesc* element = nullptr;
    std::function<size_t(const void*)> size;
    // Resizing can move the elements. Pointers got from `at`, and handle addresses kept for later
    // resolution, are good only until the vector is resized again.
    std::function<void(void*, size_t)> resize;
    std::function<void*(void*, size_t)> at;
    // Records
    std::vector<FieldInfo> fields;
    // Enums
    const EnumEntries* enumEntries = nullptr;
    // References (ObjectRef and ComponentRef): storage is a Ref<T>, which holds one Handle.
    std::function<Handle*(void*)> handleOf;
    std::function<Component*(Object&)> findComponent;     // ComponentRef: first component of the type
    // Needed when data names a component explicitly: the named one exists but may be of another
    // class than the field holds.
    std::function<bool(Component*)> acceptsComponent;     // ComponentRef: is it of the type
    // Assets: storage is an AssetRef<T>
    std::function<bool(void*, const std::string& name, std::string& err)> setAsset;
    std::function<std::string(const void*)> assetName;
    // Enums and numbers stored as int
    std::function<int(const void*)> getEnum;
    std::function<void(void*, int)> setEnum;
    // Plain copy of one value of this type.
    std::function<void(void*, const void*)> copy;

    const FieldInfo* field(std::string_view n) const;
};

// Reads `value` into `storage`; every problem goes to ctx.errors under `path`. Returns false on error.
bool readJson(const TypeDesc& t, void* storage, const Json& value, ReadContext& ctx, const std::string& path);
Json writeJson(const TypeDesc& t, const void* storage);
// Calls fn on every reference held in the value, through arrays and records.
void forEachRef(const TypeDesc& t, void* storage, const std::function<void(Handle&)>& fn);

// ----- assets -----------------------------------------------------------------------------------

// A named asset (clip, controller, texture...). Modules install a loader for their asset type.
template <class T>
struct AssetRef {
    // This is what assetName hands back. setAsset changes it together with `ptr`, so the two
    // describe the same asset.
    std::string name;
    std::shared_ptr<T> ptr;
    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
};

// Holds one loader slot per asset type. The slot is a function-local static, so it can be filled
// during static initialisation whatever the order of the translation units.
template <class T>
struct AssetLoader {
    static std::function<std::shared_ptr<T>(const std::string& name, std::string& err)>& fn() {
        static std::function<std::shared_ptr<T>(const std::string&, std::string&)> f;
        return f;
    }
};
// A second call for the same T replaces the earlier loader.
template <class T>
void setAssetLoader(std::function<std::shared_ptr<T>(const std::string&, std::string&)> f) { AssetLoader<T>::fn() = std::move(f); }
// Null means failure. Nothing is cached here: loading the same name twice calls the loader twice,
// and sharing is up to the loader.
template <class T>
std::shared_ptr<T> loadAsset(const std::string& name, std::string& err) {
    auto& f = AssetLoader<T>::fn();
    if (!f) {
        err = "no loader for this kind of asset";
        return nullptr;
    }
    return f(name, err);
}

// ----- operations -------------------------------------------------------------------------------

enum class ParamKind { None, Bool, Int, Float, String };

struct OpInfo {
    std::string name;
    // The Value given to `call` must already hold this alternative. An int passed to a Float
    // operation makes std::get throw std::bad_variant_access, which is why arguments go through
    // convertArg first.
    ParamKind param = ParamKind::None;
    std::function<void(void* self, const Value&)> call;
};
// Converts an argument to what the operation takes; false when it cannot.
bool convertArg(ParamKind k, const Value& in, Value& out);

// ----- describing types ------------------------------------------------------------------------

template <class T>
const TypeDesc& typeOf();

// Passed to a type's describe(), where the calls chain. Entries are appended in call order, and
// that order becomes the declaration order seen by everything that walks the fields.
template <class C>
class Describe {
public:
    // `ops` may be null when only the fields are wanted, as typeOf does for records.
    explicit Describe(std::vector<FieldInfo>& fields, std::vector<OpInfo>* ops) : fields_(fields), ops_(ops) {}

    // B is deduced apart from C because a pointer to an inherited member has the type M Base::*,
    // even when written as &Derived::member.
    template <class B, class M>
    Describe& field(const char* name, M B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        // The void pointer is cast straight back to C*, so it must have been made from a C*. One
        // made from a base pointer could be off by the base's offset.
        fields_.push_back({name, &typeOf<M>(), [member](void* self) -> void* { return &(static_cast<C*>(self)->*member); }});
        return *this;
    }

    // Whatever the method returns is dropped.
    template <class B, class R>
    Describe& op(const char* name, R (B::*fn)()) {
        addOp(name, ParamKind::None, [fn](void* self, const Value&) { (static_cast<C*>(self)->*fn)(); });
        return *this;
    }
    template <class B, class R, class P>
    Describe& op(const char* name, R (B::*fn)(P)) {
        using Q = std::remove_cvref_t<P>;
        // References and const are stripped first, so a `const std::string&` parameter counts as a
        // string. The match is otherwise exact: a double or an unsigned parameter ends in the
        // static_assert.
        if constexpr (std::is_same_v<Q, bool>)
            addOp(name, ParamKind::Bool, [fn](void* s, const Value& v) { (static_cast<C*>(s)->*fn)(std::get<bool>(v)); });
        else if constexpr (std::is_same_v<Q, int>)
            addOp(name, ParamKind::Int, [fn](void* s, const Value& v) { (static_cast<C*>(s)->*fn)(std::get<int>(v)); });
        else if constexpr (std::is_same_v<Q, float>)
            addOp(name, ParamKind::Float, [fn](void* s, const Value& v) { (static_cast<C*>(s)->*fn)(std::get<float>(v)); });
        else if constexpr (std::is_same_v<Q, std::string>)
            addOp(name, ParamKind::String, [fn](void* s, const Value& v) { (static_cast<C*>(s)->*fn)(std::get<std::string>(v)); });
        else
            static_assert(sizeof(P) == 0, "operations take no argument or one bool, int, float or string");
        return *this;
    }

private:
    void addOp(const char* name, ParamKind k, std::function<void(void*, const Value&)> f) {
        // Lets a describe() that also lists operations be used where just the fields are
        // collected.
        if (!ops_) return;
        ops_->push_back({name, k, std::move(f)});
    }
    std::vector<FieldInfo>& fields_;
    std::vector<OpInfo>* ops_;
};

// Enums: IRONYARD_ENUM(Name, A, B, C) at namespace scope; IRONYARD_MEMBER_ENUM inside a class.
#define IRONYARD_ENUM(Name, ...)                                                                   \
    enum class Name { __VA_ARGS__ };                                                               \
    inline const ::engine::EnumEntries& enumEntries(Name) {                                        \
        static const ::engine::EnumEntries e = ::engine::parseEnumEntries(#__VA_ARGS__);           \
        return e;                                                                                  \
    }
// The friend keyword matters here: a friend defined inside the class is found by
// argument-dependent lookup on the enum, which is how HasEnumEntries and typeOf reach it. A plain
// member function would not be found.
#define IRONYARD_MEMBER_ENUM(Name, ...)                                                            \
    enum class Name { __VA_ARGS__ };                                                               \
    friend const ::engine::EnumEntries& enumEntries(Name) {                                        \
        static const ::engine::EnumEntries e = ::engine::parseEnumEntries(#__VA_ARGS__);           \
        return e;                                                                                  \
    }

// An enum declared without one of the macros fails this test and falls through to the
// static_assert at the end of typeOf.
template <class T>
concept HasEnumEntries = std::is_enum_v<T> && requires(T t) { { enumEntries(t) } -> std::convertible_to<const EnumEntries&>; };
// Components have a describe() as well, but they are held through Ref and not by value, so they
// are kept out of this test.
template <class T>
concept Record = requires(Describe<T>& d) { T::describe(d); } && !std::is_base_of_v<Component, T>;
// The traits below tell typeOf which wrapper a field uses and give it the wrapped type.
template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type { using Element = E; };
template <class T>
struct IsRef : std::false_type {};
template <class E>
struct IsRef<Ref<E>> : std::true_type { using Target = E; };
template <class T>
struct IsAsset : std::false_type {};
template <class E>
struct IsAsset<AssetRef<E>> : std::true_type { using Target = E; };

namespace detail {
// Plain assignment: a vector copies its elements, an AssetRef shares the loaded asset, and a
// reference still names the object that the source named.
template <class T>
void fillCopy(TypeDesc& d) {
    d.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
}
}  // namespace detail

}  // namespace engine

namespace engine {
// Defined with Object; kept as a template so that this header needs no complete Object.
template <class T>
T* componentOn(Object& o);

template <class T>
const TypeDesc& typeOf() {
    // Built once, on first use, at an address that does not change, which lets FieldInfo::type and
    // TypeDesc::element be bare pointers. A record must not contain itself, even through a vector:
    // typeOf<T> would enter the initialisation of its own static again, which is undefined
    // behaviour.
    static const TypeDesc desc = [] {
        TypeDesc d;
        detail::fillCopy<T>(d);
        if constexpr (std::is_same_v<T, bool>) {
            d.kind = Kind::Bool, d.name = "bool";
        } else if constexpr (std::is_same_v<T, int>) {
            d.kind = Kind::Int, d.name = "int";
        } else if constexpr (std::is_same_v<T, float>) {
            d.kind = Kind::Float, d.name = "float";
        } else if constexpr (std::is_same_v<T, std::string>) {
            d.kind = Kind::String, d.name = "string";
        } else if constexpr (std::is_same_v<T, Vec2>) {
            d.kind = Kind::Vec2, d.name = "vec2";
        } else if constexpr (std::is_same_v<T, Vec3>) {
            d.kind = Kind::Vec3, d.name = "vec3";
        } else if constexpr (std::is_same_v<T, Vec4>) {
            d.kind = Kind::Vec4, d.name = "vec4";
        } else if constexpr (std::is_same_v<T, Color>) {
            d.kind = Kind::Color, d.name = "colour";
        } else if constexpr (std::is_same_v<T, Quat>) {
            d.kind = Kind::Quat, d.name = "rotation";
        } else if constexpr (HasEnumEntries<T>) {
            d.kind = Kind::Enum, d.name = "enum";
            // The T{} argument only selects the overload; its value is not used.
            d.enumEntries = &enumEntries(T{});
            d.getEnum = [](const void* s) { return static_cast<int>(*static_cast<const T*>(s)); };
            // Stores the number as given, so the caller has to pick it from enumEntries.
            d.setEnum = [](void* s, int v) { *static_cast<T*>(s) = static_cast<T>(v); };
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            // Relies on Ref<T> being nothing but one Handle; the size check below stops the build
            // if a member is added to it.
            d.handleOf = [](void* s) -> Handle* { return reinterpret_cast<Handle*>(s); };
            static_assert(sizeof(T) == sizeof(Handle));
            if constexpr (std::is_same_v<Target, Object>) {
                d.kind = Kind::ObjectRef, d.name = "object";
            } else {
                static_assert(std::is_base_of_v<Component, Target>, "Ref fields point at objects or components");
                d.kind = Kind::ComponentRef, d.name = "component";
                d.findComponent = [](Object& o) -> Component* { return componentOn<Target>(o); };
                // A class derived from Target passes too, and a null component gives false.
                d.acceptsComponent = [](Component* c) { return dynamic_cast<Target*>(c) != nullptr; };
            }
        } else if constexpr (IsAsset<T>::value) {
            using Target = typename IsAsset<T>::Target;
            d.kind = Kind::Asset, d.name = "asset";
            d.setAsset = [](void* s, const std::string& name, std::string& err) {
                auto* ref = static_cast<AssetRef<Target>*>(s);
                // An empty name clears the reference and counts as success; the loader is not
                // asked.
                if (name.empty()) {
                    *ref = {};
                    return true;
                }
                auto p = loadAsset<Target>(name, err);
                // The field is written only after a successful load, so a failed one leaves the
                // old name and asset in place.
                if (!p) return false;
                ref->name = name;
                ref->ptr = std::move(p);
                return true;
            };
            d.assetName = [](const void* s) { return static_cast<const AssetRef<Target>*>(s)->name; };
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Element;
            d.kind = Kind::Array, d.name = "array";
            d.element = &typeOf<E>();
            d.size = [](const void* s) { return static_cast<const T*>(s)->size(); };
            d.resize = [](void* s, size_t n) { static_cast<T*>(s)->resize(n); };
            // Needs real element storage, so a std::vector<bool> field does not compile.
            d.at = [](void* s, size_t i) -> void* { return &(*static_cast<T*>(s))[i]; };
        } else if constexpr (Record<T>) {
            d.kind = Kind::Record, d.name = "record";
            // Records carry data only, hence no list for operations.
            Describe<T> desc(d.fields, nullptr);
            T::describe(desc);
        } else {
            // The condition depends on T, so it fires only when this branch is really
            // instantiated.
            static_assert(sizeof(T) == 0, "this field type cannot be described");
        }
        return d;
    }();
    return desc;
}

}  // namespace engine
