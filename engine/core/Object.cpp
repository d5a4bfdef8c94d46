/*
 * Keeps an object's place in the tree, its transform and its components in step with each other
 * and with the World. World position, rotation and scale are not stored: they are worked out on
 * request by walking up the parents, and the world-space setters convert back to local values.
 * Activity works the other way round, as a cached flag that refreshActive pushes down the subtree.
 * Changes of parent or components also update the world's lists and its structureVersion_.
 */
#include "engine/core/Object.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

Object::~Object() = default;

void Object::setActive(bool a) {
    if (activeSelf_ == a) return;
    activeSelf_ = a;
    // A root has no parent to ask, so its own hidden_ flag stands in for the parent's state.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : !hidden_);
}

// Reports a component to the world only when its live state flips, and live means the object is
// active and the component enabled. Switching an object off therefore reports its live components
// and passes false to the children, while an already disabled component hears nothing.
void Object::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !unborn_ && !destroying_ && !hidden_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            bool live = now && c->enabled_;
            if (live != c->live_) {
                // Stored before the call, so a hook that comes back here sees the new state and
                // does not report it twice.
                c->live_ = live;
                world_->componentLiveChanged(c, live, !now);
            }
        }
    }
    // Children copied: an enable hook may reparent.
    auto kids = children_;
    // A child that a hook moved away was already refreshed by its own setParent, so it is skipped.
    for (Object* ch : kids)
        if (ch->parent_ == this) ch->refreshActive(activeInHierarchy_);
}

void Object::setParent(Object* p, bool worldPositionStays) {
    if (p == parent_) return;
    // The walk starts at p itself, so an object cannot become its own parent either. A cycle would
    // make the upward walks in root, path and localToWorld endless.
    for (Object* a = p; a; a = a->parent_) {
        if (a == this) {
            log::error("cannot make '{}' a child of its own descendant '{}'", name_, p->name_);
            return;
        }
    }
    // Taken before parent_ changes, because these are computed through the old parent.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    // Its components leave the world's lists and come back at their new place in scene order.
    world_->unlistTree(this);
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else {
        world_->removeRoot(this);
    }
    parent_ = p;
    ++world_->structureVersion_;
    if (p) {
        p->children_.push_back(this);
    } else {
        world_->roots_.push_back(this);
    }
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        // Scale is divided axis by axis: a world scale of 6 under a parent scale of 2 becomes a
        // local 3. An axis where the parent has 0 cannot be divided and takes the world value as
        // it is.
        Vec3 ps = p ? p->lossyScale() : Vec3(1);
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y, ps.z != 0 ? scale.z / ps.z : scale.z};
    }
    world_->listTree(this);
    // Comes last, so that enable hooks run with the new parent, transform and list position in
    // place.
    refreshActive(p ? p->activeInHierarchy_ : !hidden_);
}

// Empty parts and "." are skipped, so "a//b" equals "a/b" and an empty path gives this object.
// ".." above a root gives null. Among children of the same name the first one not being destroyed
// is taken, with no return to try the others.
Object* Object::findChild(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
            continue;
        }
        const Object* next = nullptr;
        for (Object* c : cur->children_)
            if (c->name_ == part && !c->destroying_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Object*>(cur);
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

std::string Object::path() const {
    // The name of a hidden parent is left out, so paths inside a template start below it.
    if (!parent_ || parent_->hidden_) return name_;
    return parent_->path() + "/" + name_;
}

int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return static_cast<int>(i);
    return -1;
}

// An object counts as a child of itself; a null ancestor gives false.
bool Object::isChildOf(const Object* ancestor) const {
    for (const Object* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

Mat4 Object::localToWorld() const {
    // Read from right to left: scale first, then rotate, then move, and the parent's matrix
    // applies after all three.
    Mat4 m = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Object::position() const {
    if (!parent_) return localPosition_;
    return Vec3(parent_->localToWorld() * Vec4(localPosition_, 1));
}

void Object::setPosition(const Vec3& p) {
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    localPosition_ = Vec3(parent_->worldToLocal() * Vec4(p, 1));
}

Quat Object::rotation() const {
    if (!parent_) return localRotation_;
    return parent_->rotation() * localRotation_;
}

void Object::setRotation(const Quat& q) {
    if (!parent_) {
        localRotation_ = glm::normalize(q);
        return;
    }
    // World rotation is parent * local, so the local part is inverse(parent) * q.
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
}

Vec3 Object::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Object::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target closer than this gives no usable direction, so the rotation stays as it was.
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

void Object::translate(const Vec3& d, bool worldSpace) { setPosition(position() + (worldSpace ? d : rotation() * d)); }

void Object::rotate(const Vec3& e, bool worldSpace) {
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (worldSpace)
        setRotation(fromEuler(e) * rotation());
    else
        setLocalRotation(localRotation_ * fromEuler(e));
}

Vec3 Object::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 Object::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }

Component* Object::addComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    Component* raw = c.get();
    // The back pointers must be set before the world hears of the component. components_ owns it,
    // and raw stays valid when the vector grows because only the unique_ptr moves.
    raw->object_ = this;
    raw->type_ = &type;
    components_.push_back(std::move(c));
    ++world_->structureVersion_;
    if (!world_->lists_.empty() && world_->inRunningWorld(this)) world_->listComponent(raw);
    if (auto* b = dynamic_cast<Behaviour*>(raw)) world_->addBehaviour(b);
    if (activeInHierarchy_ && raw->enabled_) {
        raw->live_ = true;
        world_->componentLiveChanged(raw, true, false);
    }
    return raw;
}

Component* Object::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeInfo().name == typeName) return c.get();
    return nullptr;
}

// A component whose type lacks the operation is passed over silently; one whose argument does not
// convert is logged and not counted.
int Object::sendMessage(std::string_view operation, const Value& arg) {
    int received = 0;
    // Receivers may add components; walk by index over the ones present now.
    size_t n = components_.size();
    for (size_t i = 0; i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        const OpInfo* op = c->typeInfo().op(operation);
        if (!op) continue;
        Value converted;
        if (!convertArg(op->param, arg, converted)) {
            log::warn("message {} to {}: argument {} does not fit", operation, name_, valueToString(arg));
            continue;
        }
        op->call(c->typeInfo().self(c), converted);
        ++received;
    }
    return received;
}

}  // namespace engine
