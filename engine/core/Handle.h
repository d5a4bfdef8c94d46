#pragma once
// Generational handles: a reference to an object or component that reads as empty once the target
// is destroyed. Slots are reused; the generation tells a stale handle from a live one.
#include <cstdint>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = empty
    bool empty() const { return generation == 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

class Referable;

// One table for the whole process: objects and components of every world live here.
class HandleTable {
public:
    static HandleTable& instance();
    Handle add(Referable* target);
    void remove(Handle h);
    Referable* get(Handle h) const {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        Referable* target = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Base of everything a handle can point at.
class Referable {
public:
    Referable() : handle_(HandleTable::instance().add(this)) {}
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() { HandleTable::instance().remove(handle_); }
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

// A weak reference to T (an Object or a component type).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* t) : h_(t ? static_cast<const Referable*>(t)->handle() : Handle{}) {}
    T* get() const { return static_cast<T*>(HandleTable::instance().get(h_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    Handle handle() const { return h_; }
    void setHandle(Handle h) { h_ = h; }
    void reset() { h_ = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    Handle h_;
};

}  // namespace engine
