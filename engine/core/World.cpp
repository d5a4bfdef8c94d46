/*
 * Owns the game's objects, runs them through each frame and frees them when they are destroyed.
 * Objects start in newObject, either singly or as a copied hierarchy whose parts stay unborn until
 * bringToLife or endBuild wakes them together. destroy() only queues handles; applyDestruction
 * carries the work out at the end of frame() or from clearScene. Searches by name and tag walk
 * roots_, while component queries read per-type lists kept in scene order, so code that changes
 * the tree must keep those lists in step.
 */
#include "engine/core/World.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

namespace {
// Set by the constructor and again at the start of each frame, so with several worlds it follows
// the one that ran or was made last.
World* g_current = nullptr;
}

// time_ is declared before routines_, so it exists when the scheduler receives it. The object
// tables are declared after scenes_, so the SceneManager constructor gets a world whose tables do
// not exist yet and must not touch them.
World::World() : random_(std::make_unique<Random>()), routines_(time_), scenes_(std::make_unique<SceneManager>(*this)) {
    g_current = this;
    log::init();
}

World::~World() {
    // Components leave their modules while the modules still exist.
    std::vector<Object*> all;
    // Collected first, because destroyNow reorders objects_ while it frees. Parentless objects are
    // enough, as destroyNow takes the whole tree below each; this includes the template root,
    // which is not in roots_.
    for (auto& o : objects_)
        if (!o->parent_) all.push_back(o.get());
    for (Object* o : all) destroyNow(o);
    objects_.clear();
    lists_.clear();
    modules_.clear();
    modulesByType_.clear();
    // A world made later may be the current one by now, and then it stays so.
    if (g_current == this) g_current = nullptr;
}

World* World::current() { return g_current; }

// ----- objects ----------------------------------------------------------------------------------

Object* World::newObject(std::string name) {
    auto o = std::make_unique<Object>();
    Object* raw = o.get();
    raw->world_ = this;
    raw->name_ = std::move(name);
    // The object's index in objects_, which lets destroyNow free it without a search. Whatever
    // moves an object inside objects_ must update it.
    raw->slot_ = objects_.size();
    raw->unborn_ = building_ > 0;
    objects_.push_back(std::move(o));
    roots_.push_back(raw);
    return raw;
}

Object* World::createObject(std::string name, Object* parent) {
    Object* o = newObject(std::move(name));
    if (parent) o->setParent(parent, false);
    o->refreshActive(o->parent_ ? o->parent_->activeInHierarchy_ : true);
    return o;
}

// The template root is taken out of roots_, so name searches, broadcasts, clearScene and new
// component lists, which all start there, do not reach what hangs under it. hidden_ tells
// inRunningWorld the same about a single object.
Object* World::makeTemplateRoot() {
    if (templateRoot_) return templateRoot_;
    templateRoot_ = newObject("__templates");
    templateRoot_->hidden_ = true;
    templateRoot_->activeSelf_ = false;
    removeRoot(templateRoot_);
    return templateRoot_;
}

// Keeps the order of the remaining roots, which is part of scene order. Nothing happens if the
// object is not a root.
void World::removeRoot(Object* o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end()); }

// Copies one object and recurses into its children, parents first. map records which copy stands
// for which source, for objects and components alike, and comps collects the new components whose
// references copyHierarchy redirects afterwards.
void World::copyInto(const Object& src, Object* dst, std::unordered_map<uint64_t, Handle>& map,
                     std::vector<std::pair<Component*, const Component*>>& comps) {
    // Packs a handle into one integer with the index in the upper half: index 3, generation 2
    // becomes 0x300000002.
    auto key = [](Handle h) { return (uint64_t(h.index) << 32) | h.generation; };
    map[key(src.handle())] = dst->handle();
    dst->tag_ = src.tag_;
    dst->layer_ = src.layer_;
    dst->activeSelf_ = src.activeSelf_;
    dst->localPosition_ = src.localPosition_;
    dst->localRotation_ = src.localRotation_;
    dst->localScale_ = src.localScale_;
    for (auto& c : src.components_) {
        Component* nc = dst->addComponent(*c->type_);
        nc->enabled_ = c->enabled_;
        const TypeInfo& t = *c->type_;
        // Handles are copied as they are here, so until the second pass in copyHierarchy they
        // still point into the source.
        for (const auto& f : t.fields) f.type->copy(t.fieldAddr(nc, f), t.fieldAddr(const_cast<Component*>(c.get()), f));
        map[key(c->handle())] = nc->handle();
        comps.push_back({nc, c.get()});
    }
    for (Object* ch : src.children_) {
        // A child on its way out is not copied and gets no map entry, so references to it keep
        // pointing at the original.
        if (ch->destroying_) continue;
        Object* nch = newObject(ch->name_);
        // Set even outside a build, so that no part of the copy comes alive before the whole tree
        // is there.
        nch->unborn_ = true;
        nch->setParent(dst, false);
        copyInto(*ch, nch, map, comps);
    }
}

// Works in two passes, since a field may refer to an object that is copied later than the field's
// owner. Only when map is complete can every inner reference be found.
Object* World::copyHierarchy(const Object& original) {
    std::unordered_map<uint64_t, Handle> map;
    std::vector<std::pair<Component*, const Component*>> comps;
    Object* copy = newObject(original.name_);
    copy->unborn_ = true;
    copyInto(original, copy, map, comps);
    // References into the copied hierarchy now point at the copies.
    auto key = [](Handle h) { return (uint64_t(h.index) << 32) | h.generation; };
    for (auto& [nc, oc] : comps) {
        const TypeInfo& t = nc->typeInfo();
        for (const auto& f : t.fields)
            forEachRef(*f.type, t.fieldAddr(nc, f), [&](Handle& h) {
                auto it = map.find(key(h));
                // A handle that is not in the map refers to something outside the hierarchy and is
                // left alone, so copies share that target with the original.
                if (it != map.end()) h = it->second;
            });
    }
    return copy;
}

Object* World::instantiate(const Object& original, Object* parent) {
    Object* copy = copyHierarchy(original);
    // Attached only after copying has finished, so an object can be copied underneath itself
    // without the copy being copied too.
    if (parent) copy->setParent(parent, false);
    bringToLife(copy);
    return copy;
}

void World::bringToLife(Object* copy) {
    // While a file is being built, copies wait for the whole file (endBuild).
    if (building_ > 0) return;
    std::vector<Object*> tree;
    collectTree(copy, tree);
    // The whole tree is marked born before refreshActive runs at its top, so no hook meets a
    // half-born hierarchy.
    for (Object* o : tree) o->unborn_ = false;
    copy->refreshActive(copy->parent_ ? copy->parent_->activeInHierarchy_ : true);
}

Object* World::instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent) {
    // Placed before it comes alive, so enable hooks see the final pose.
    Object* copy = copyHierarchy(original);
    if (parent) copy->setParent(parent, false);
    copy->setPosition(position);
    copy->setRotation(rotation);
    bringToLife(copy);
    return copy;
}

// Lists parents before their children. destroyNow relies on this: read backwards, the list gives
// every descendant before its ancestors.
void World::collectTree(Object* o, std::vector<Object*>& out) {
    out.push_back(o);
    for (Object* c : o->children_) collectTree(c, out);
}

void World::endBuild(const std::vector<Object*>& newRoots) {
    // Builds nest by count, and objects made by newObject stay unborn from the start while any
    // build is open. An endBuild without a matching beginBuild leaves the count at zero.
    if (building_ > 0) --building_;
    std::vector<Object*> tree;
    for (Object* r : newRoots) collectTree(r, tree);
    for (Object* o : tree) o->unborn_ = false;
    // A parentless root wakes as if under an active parent unless it is hidden, which keeps the
    // template root asleep.
    for (Object* r : newRoots) r->refreshActive(r->parent_ ? r->parent_->activeInHierarchy_ : !r->hidden_);
}

// Queues a handle instead of a pointer, so an object that is gone before its turn, or queued
// twice, is skipped. A zero or negative delay means the next applyDestruction.
void World::destroy(Object* o, float delay) {
    if (!o) return;
    if (delay > 0) {
        // There is one deadline per object, and the latest call wins: at time 10, a delay of 2 and
        // then one of 5 leaves 15 for both queue entries.
        o->destroyAt_ = time_.time() + delay;
        delayedDestroy_.push_back(o->handle());
    } else {
        pendingDestroy_.push_back(o->handle());
    }
}

void World::destroy(Component* c) {
    if (c) pendingComponentDestroy_.push_back(c->handle());
}

void World::keepAlive(Object* o) {
    if (!o) return;
    // clearScene checks the flag on roots only, so the object has to be one.
    if (o->parent_) o->setParent(nullptr, true);
    o->keepAlive_ = true;
}

// Moves expired delayed objects to the pending queue, then destroys components, then objects. Both
// loops repeat until their queue is empty, because destroy hooks may queue more. A component
// queued during the object loop waits for the next call.
void World::applyDestruction() {
    if (!delayedDestroy_.empty()) {
        std::vector<Handle> still;
        for (Handle h : delayedDestroy_) {
            auto* o = static_cast<Object*>(HandleTable::instance().get(h));
            if (!o) continue;
            if (time_.time() >= o->destroyAt_ - 1e-9)
                pendingDestroy_.push_back(h);
            else
                still.push_back(h);
        }
        delayedDestroy_.swap(still);
    }
    while (!pendingComponentDestroy_.empty()) {
        // The queue is emptied before its entries are worked through, so a hook can add to it
        // without disturbing the loop. The clear() matters because a moved-from vector has no
        // guaranteed content.
        auto list = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (Handle h : list)
            if (auto* c = static_cast<Component*>(HandleTable::instance().get(h))) destroyComponentNow(c);
    }
    while (!pendingDestroy_.empty()) {
        auto list = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (Handle h : list)
            if (auto* o = static_cast<Object*>(HandleTable::instance().get(h))) destroyNow(o);
    }
}

void World::destroyComponentNow(Component* c) {
    ++structureVersion_;
    Object* o = c->object_;
    if (c->live_) {
        // Cleared before the disable hook runs, so the hook already sees the component as no
        // longer live.
        c->live_ = false;
        componentLiveChanged(c, false, true);
    }
    c->onDestroy();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // Needed although componentLiveChanged stops routines too: a component that was already
        // disabled skips that branch and may still have some running.
        routines_.stopAll(b);
        behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), b), behaviours_.end());
    }
    // Must come before the erase below, which frees the component: unlistComponents still has to
    // ask for its type.
    if (inRunningWorld(o)) unlistComponents({c});
    auto& list = o->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
}

// Destroys a whole tree at once: mark, disable, destroy hooks, unlist, detach, free. Every hook
// runs while all objects of the tree are still allocated, so hooks may look at each other's
// objects.
void World::destroyNow(Object* o) {
    ++structureVersion_;
    std::vector<Object*> tree;
    collectTree(o, tree);
    // Leave the living world first (disable hooks, routines cancelled), then the destroy hooks.
    for (Object* t : tree) t->destroying_ = true;
    o->refreshActive(false);
    // Gathered so that behaviours_ is swept once for the tree instead of once per behaviour.
    std::unordered_set<Behaviour*> dead;
    for (Object* t : tree) {
        for (auto& c : t->components_) {
            c->onDestroy();
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                routines_.stopAll(b);
                dead.insert(b);
            }
        }
    }
    if (!dead.empty())
        behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), [&](Behaviour* b) { return dead.count(b) > 0; }),
                          behaviours_.end());
    // Must run before the parent link is cut. An object taken from under the hidden template root
    // would otherwise look like part of the running world.
    unlistTree(o);
    if (o->parent_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        o->parent_ = nullptr;
    } else {
        removeRoot(o);
    }
    if (o == templateRoot_) templateRoot_ = nullptr;
    // Free from the deepest up, swapping the last object into each freed slot.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        Object* t = *it;
        size_t slot = t->slot_;
        // With five objects, freeing slot 1 moves the object in slot 4 there, sets its slot_ to 1
        // and drops the last entry. The order of objects_ therefore means nothing; scene order
        // lives in roots_ and children_.
        if (slot != objects_.size() - 1) {
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->slot_ = slot;
        }
        objects_.pop_back();
    }
}

void World::clearScene() {
    // A separate list, because destroyNow removes entries from roots_.
    std::vector<Object*> doomed;
    for (Object* r : roots_)
        if (!r->keepAlive_) doomed.push_back(r);
    for (Object* r : doomed) destroyNow(r);
    applyDestruction();
}

// ----- finding ------------------------------------------------------------------------------------

namespace {
// Depth first, parents before children, so the first hit is the first in scene order. An inactive
// object ends the search of its whole branch, as nothing below it can be active in the hierarchy.
template <class F>
Object* findDfs(const std::vector<Object*>& list, F&& pred) {
    for (Object* o : list) {
        if (!o->activeInHierarchy()) continue;
        if (pred(o)) return o;
        if (Object* r = findDfs(o->children(), pred)) return r;
    }
    return nullptr;
}
template <class F>
void collectDfs(const std::vector<Object*>& list, F&& pred, std::vector<Object*>& out) {
    for (Object* o : list) {
        if (!o->activeInHierarchy()) continue;
        if (pred(o)) out.push_back(o);
        collectDfs(o->children(), pred, out);
    }
}
}  // namespace

Object* World::find(std::string_view name) const {
    // A path is resolved without regard to activity and checked afterwards: if the first match is
    // inactive the result is null, and no later match is tried.
    if (name.find('/') != std::string_view::npos) {
        Object* o = findPath(name);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    return findDfs(roots_, [&](Object* o) { return o->name() == name; });
}

int World::broadcast(std::string_view operation, const Value& arg) {
    // Receivers are gathered before the first message goes out, so handlers may create or move
    // objects. Activity is checked again at sending, since an earlier handler may have switched a
    // later receiver off.
    std::vector<Object*> targets;
    collectDfs(roots_, [](Object*) { return true; }, targets);
    int received = 0;
    for (Object* o : targets)
        if (o->activeInHierarchy()) received += o->sendMessage(operation, arg);
    return received;
}

Object* World::findWithTag(std::string_view tag) const {
    return findDfs(roots_, [&](Object* o) { return o->tag() == tag; });
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    collectDfs(roots_, [&](Object* o) { return o->tag() == tag; }, out);
    return out;
}

// For "/A/B/C" the leading slash goes, "A" selects the root and "B/C" is handed to its findChild.
// Roots may share a name; each one is tried until the rest of the path fits.
Object* World::findPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Object* r : roots_) {
        if (r->name() != first || r->destroying()) continue;
        if (slash == std::string_view::npos) return r;
        if (Object* o = r->findChild(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

std::string World::prefabCycle(const std::string& name) const {
    auto it = std::find(prefabsLoading_.begin(), prefabsLoading_.end(), name);
    if (it == prefabsLoading_.end()) return {};
    // With A, B and C being read and B asked for, the chain starts at B and gives "B -> C -> B"; A
    // is not part of the cycle.
    std::string chain;
    for (; it != prefabsLoading_.end(); ++it) chain += *it + " -> ";
    return chain + name;
}

// Answers from the cache while the cached template lives, otherwise loads it. Mistakes go to the
// caller's list if there is one and to the log if not. A failed load is not cached, so the next
// call tries again.
Object* World::prefab(const std::string& name, ErrorList* errors) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) {
        if (auto* o = static_cast<Object*>(HandleTable::instance().get(it->second))) return o;
        prefabs_.erase(it);
    }
    ErrorList local;
    ErrorList& report = errors ? *errors : local;
    if (std::string chain = prefabCycle(name); !chain.empty()) {
        report.add("prefabs", "", "prefab \"" + name + "\" contains itself (" + chain + ")");
        if (!errors) log::error("{}", local.joined("\n"));
        return nullptr;
    }
    // On the stack just for the duration of the load, so that a nested request for the same name
    // is caught by prefabCycle.
    prefabsLoading_.push_back(name);
    Object* o = SceneLoader::loadPrefab(*this, name, report);
    prefabsLoading_.pop_back();
    if (!o) {
        if (!errors)
            for (const auto& e : local.items()) log::error("{}", e);
        return nullptr;
    }
    prefabs_[name] = o->handle();
    return o;
}

// ----- component lists -----------------------------------------------------------------------------

int World::newListSlot() {
    // Shared by all worlds: a type has the same slot number in each. A world's lists_ can thus
    // hold empty slots for types it was never asked about, hence the null checks below.
    static int next = 0;
    return next++;
}

namespace {
void collectComponents(const Object* o, std::vector<Component*>& out) {
    for (const auto& c : o->components()) out.push_back(c.get());
    for (const Object* ch : o->children()) collectComponents(ch, out);
}
}  // namespace

// Walks the tree once, in the same order that sceneOrderBefore defines, so the list starts out
// sorted. Inactive components are included; the queries filter them when reading.
std::unique_ptr<World::ComponentList> World::makeList(bool (*is)(const Component*)) const {
    auto list = std::make_unique<ComponentList>();
    list->is = is;
    std::vector<Component*> all;
    for (const Object* r : roots_) collectComponents(r, all);
    for (Component* c : all)
        if (list->matches(c)) list->items.push_back(c);
    return list;
}

bool World::inRunningWorld(const Object* o) const {
    while (o->parent_) o = o->parent_;
    return !o->hidden_;
}

// Compares places in the tree as it stands now. For Root/A/X against Root/B the chains part at
// depth 1, so the order of A and B among Root's children decides. At depth 0 the order of roots_
// does.
bool World::sceneOrderBefore(const Component* a, const Component* b) const {
    const Object* oa = a->object_;
    const Object* ob = b->object_;
    if (oa == ob) {
        for (const auto& c : oa->components_) {
            if (c.get() == a) return true;
            if (c.get() == b) return false;
        }
        return false;
    }
    auto chain = [](const Object* o, std::vector<const Object*>& out) {
        out.clear();
        for (; o; o = o->parent_) out.push_back(o);
        std::reverse(out.begin(), out.end());
    };
    // The chains go into shared scratch vectors to spare an allocation per comparison, so this
    // must not run on two threads at once.
    chain(oa, chainA_);
    chain(ob, chainB_);
    size_t d = 0;
    while (d < chainA_.size() && d < chainB_.size() && chainA_[d] == chainB_[d]) ++d;
    // An object's own components come before everything below it.
    if (d == chainA_.size()) return true;
    if (d == chainB_.size()) return false;
    const auto& siblings = d == 0 ? roots_ : chainA_[d - 1]->children_;
    for (const Object* s : siblings) {
        if (s == chainA_[d]) return true;
        if (s == chainB_[d]) return false;
    }
    return false;
}

void World::listComponent(Component* c) {
    for (auto& l : lists_) {
        if (!l || !l->matches(c)) continue;
        auto& v = l->items;
        // New objects and components land last in scene order far more often than not.
        if (v.empty() || sceneOrderBefore(v.back(), c)) {
            v.push_back(c);
            continue;
        }
        // The component must already be in its final place in the tree, as the binary search reads
        // its position from there. Duplicates are not checked: a component already listed would
        // end up in the list twice.
        auto at = std::upper_bound(v.begin(), v.end(), c, [this](const Component* x, const Component* y) { return sceneOrderBefore(x, y); });
        v.insert(at, c);
    }
}

void World::unlistComponents(std::vector<Component*> doomed) {
    // Sorted by address, just for the binary search below; this is why the vector is taken by
    // value.
    std::sort(doomed.begin(), doomed.end());
    for (auto& l : lists_) {
        if (!l) continue;
        size_t hits = 0;
        for (const Component* c : doomed) hits += l->matches(c);
        if (hits == 0) continue;
        auto& v = l->items;
        // A few hits are searched one by one; with more, a single sweep over the list is cheaper
        // than shifting its tail for every removal.
        if (hits <= 8) {
            for (Component* c : doomed)
                if (auto it = std::find(v.begin(), v.end(), c); it != v.end()) v.erase(it);
        } else {
            std::erase_if(v, [&](Component* c) { return std::binary_search(doomed.begin(), doomed.end(), c); });
        }
    }
}

void World::listTree(Object* o) {
    // With no lists yet there is nothing to maintain: makeList finds these components itself when
    // a type is first asked for.
    if (lists_.empty() || !inRunningWorld(o)) return;
    std::vector<Component*> all;
    collectComponents(o, all);
    for (Component* c : all) listComponent(c);
}

void World::unlistTree(Object* o) {
    if (lists_.empty() || !inRunningWorld(o)) return;
    std::vector<Component*> all;
    collectComponents(o, all);
    if (!all.empty()) unlistComponents(std::move(all));
}

// ----- life cycle ---------------------------------------------------------------------------------

void World::addBehaviour(Behaviour* b) { behaviours_.push_back(b); }

void World::queueCreate(Behaviour* b) {
    // The flag keeps a behaviour that is switched off and on again from being queued twice.
    if (b->createQueued_ || b->created_) return;
    b->createQueued_ = true;
    pendingCreate_.push_back(b->handle());
}

void World::componentLiveChanged(Component* c, bool live, bool objectDeactivated) {
    if (live) {
        c->onEnable();
        if (auto* b = dynamic_cast<Behaviour*>(c)) queueCreate(b);
    } else {
        c->onDisable();
        // Routines end when the object is deactivated or the component destroyed, but survive the
        // mere disabling of their component.
        if (objectDeactivated)
            if (auto* b = dynamic_cast<Behaviour*>(c)) routines_.stopAll(b);
    }
}

void World::runCreationSteps() {
    // Repeats until the queue is empty, so behaviours that come alive inside a create() get their
    // own in the same call.
    while (!pendingCreate_.empty()) {
        auto list = std::move(pendingCreate_);
        pendingCreate_.clear();
        for (Handle h : list) {
            auto* b = static_cast<Behaviour*>(HandleTable::instance().get(h));
            if (!b) continue;
            b->createQueued_ = false;
            if (b->created_ || !b->live_) continue;  // queued again when it comes alive
            // Set before the call, so that disabling and enabling itself inside create() does not
            // queue the behaviour again.
            b->created_ = true;
            b->create();
        }
    }
}

void World::frame(float realDelta) {
    g_current = this;
    inFrame_ = true;
    ++time_.frame_;
    time_.unscaledDelta_ = realDelta;
    time_.unscaledTime_ += realDelta;
    // A long stall (a debugger, a slow load) does not turn into a huge game step.
    float capped = std::min(realDelta, 1.0f / 3.0f);
    time_.delta_ = capped * time_.scale_;
    time_.time_ += time_.delta_;

    for (auto& m : modules_) m->beginFrame(*this);
    runCreationSteps();

    time_.accumulator_ += time_.delta_;
    int steps = 0;
    const double fixed = time_.fixedDelta_;
    // Game time is spent in fixed portions and the rest carries over: with a step of 0.02, a frame
    // of 0.05 runs two steps and keeps 0.01. The small tolerance stops rounding from pushing a due
    // step into the next frame.
    while (time_.accumulator_ >= fixed - 1e-7 && steps < 8) {
        time_.accumulator_ -= fixed;
        time_.fixedTime_ += fixed;
        ++steps;
        time_.inPhysicsStep_ = true;
        // The count is taken up front and entries are read by index, because a hook may add
        // behaviours and make the vector reallocate. Newcomers wait for a later pass.
        for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (b->live_ && b->created_) b->physicsStep();
        }
        for (auto& m : modules_) m->physicsStep(*this, time_.fixedDelta_);
        time_.inPhysicsStep_ = false;
        // Behaviours spawned by this step are created before the next one, so they can already
        // take part in it.
        runCreationSteps();
    }
    // At the limit the remaining time is dropped, or slow frames would pile up ever more steps.
    // With a step of 0.02, a 1/3 second frame runs 8 steps and gives up about 0.17 seconds.
    if (steps == 8) time_.accumulator_ = 0;
    time_.stepsThisFrame_ = steps;

    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->live_ && b->created_) b->frame();
    }
    routines_.tick();
    for (auto& m : modules_) m->animate(*this);
    // Runs after the modules have animated, so late steps can build on this frame's poses.
    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->live_ && b->created_) b->lateFrame();
    }
    for (auto& m : modules_) m->gui(*this);
    for (auto& m : modules_) m->render(*this);
    for (auto& m : modules_) m->endFrame(*this);
    // Queued destruction waits until everything has been drawn, so pointers taken during the frame
    // outlast a destroy() call. Scene switches come last, when no behaviour or module loop is
    // running.
    applyDestruction();
    scenes_->applyPending();
    inFrame_ = false;
}

}  // namespace engine
