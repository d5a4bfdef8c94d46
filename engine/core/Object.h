#pragma once
// The scene object: name, tag, layer, active flag, place in the hierarchy, transform, components.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

struct TypeInfo;

// `c` as a T (its own class or a base of it), else null. For component classes the answer is worked
// out once per concrete type and kept in a table by type index, so asking costs a read, not a cast.
template <class T>
T* componentAs(Component* c);
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<const T>(const_cast<Component*>(c));
}

class Object : public Referable {
public:
    ~Object() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool a);
    bool destroying() const { return destroying_; }

    // Hierarchy
    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    size_t childCount() const { return children_.size(); }
    void setParent(Object* p, bool worldPositionStays = true);
    // A direct child by name, or a descendant by a path of names separated by '/'.
    Object* findChild(std::string_view pathOrName) const;
    Object* root();
    std::string path() const;  // names from the scene root, separated by '/'
    int siblingIndex() const;
    bool isChildOf(const Object* ancestor) const;

    // Transform
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    Vec3 localEulerAngles() const { return toEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { localRotation_ = fromEuler(e); }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(fromEuler(e)); }
    void setPositionAndRotation(const Vec3& p, const Quat& q) { setPosition(p), setRotation(q); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return forwardOf(rotation()); }
    Vec3 right() const { return rightOf(rotation()); }
    Vec3 up() const { return upOf(rotation()); }
    void setForward(const Vec3& f) { setRotation(lookRotation(f)); }
    void lookAt(const Vec3& target, const Vec3& up = {0, 1, 0});
    void translate(const Vec3& d, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

    // Components
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(typeInfoOf<T>()));
    }
    Component* addComponent(const TypeInfo& type);
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* c : children_)
            if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Sends a message by name to every behaviour here that registered that operation; no receiver
    // is required. Returns how many received it.
    int sendMessage(std::string_view operation, const Value& arg = {});

private:
    friend class World;
    friend class SceneLoader;
    template <class T>
    static const TypeInfo& typeInfoOf();
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }
    void refreshActive(bool parentActive);

    World* world_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool keepAlive_ = false;
    bool hidden_ = false;  // prefab templates: never found, never run
    bool unborn_ = false;  // made by the loader or a copy, not yet brought to life
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    std::vector<std::unique_ptr<Component>> components_;
    size_t slot_ = 0;  // index in the world's object list
    double destroyAt_ = -1;
};

}  // namespace engine

#include "engine/core/TypeRegistry.h"

namespace engine {
template <class T>
const TypeInfo& Object::typeInfoOf() {
    return TypeRegistry::get<T>();
}
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        // The engine runs its worlds on one thread, so the table needs no lock.
        static std::vector<signed char> known;  // by TypeInfo::index: 0 not asked yet, 1 no, 2 yes
        const auto i = static_cast<size_t>(c->typeInfo().index);
        if (i >= known.size()) known.resize(i + 1, 0);
        if (!known[i]) known[i] = dynamic_cast<T*>(c) ? 2 : 1;
        return known[i] == 2 ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);  // an interface beside Component: a cross-cast
    }
}
template <class T>
T* componentOn(Object& o) {
    return o.getComponent<T>();
}
}  // namespace engine
