/*
 * Turns scene and prefab files into objects of a World and decides when the running scene is
 * replaced. Builder creates objects depth first and queues what cannot be settled yet: "set"
 * overrides, world-space values and references. These passes must run as applySets,
 * applyWorldWrites, resolve, because each can queue work for the next. Mistakes are collected in
 * an ErrorList, so one load reports many, and an error added during a load gets the built objects
 * destroyed. SceneManager only notes requests from loadScene and loadSceneAsync; applyPending
 * carries them out through switchTo, which clears the old scene before it reads the new one.
 */
#include "engine/core/Scene.h"

#include "engine/core/FieldPath.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectMembers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <unordered_set>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Reads the file and checks its top-level keys and format; false when nothing more can be read.
bool parseFile(const std::string& file, Json& out, ErrorList& errors, const std::vector<std::string_view>& keys) {
    if (!readJsonFile(file, out, errors)) return false;
    JsonReader r(file, errors);
    // A format that is refused ends the check here, so unknown keys are reported only for a file
    // whose format can be read.
    return r.format(out, {kDataFormat, false}) != 0 && r.object(out, "", keys);
}

// Far deeper than any level needs; a deeper file is refused before the loader recurses that far.
constexpr int kMaxChildDepth = 48;

// Builds objects from one file and resolves the references its values make.
class Builder : public ReadContext {
public:
    // With a null prefabRoot, reference paths start at the scene's roots. loadPrefab sets the
    // scope later, as the root does not exist yet at this point.
    Builder(World& w, const std::string& f, ErrorList& e, Object* prefabRoot) : world_(w), prefabScope_(prefabRoot) {
        file = f;
        errors = &e;
    }

    void objectRef(Handle* target, const Json& value, const std::string& path, const TypeDesc& type) override {
        // Keeps the raw address of the handle, so the storage that holds it must not move or be
        // freed before resolve().
        refs_.push_back({target, value, path, &type});
    }

    // Returns null when the node is not an object or its prefab cannot be used. Other mistakes are
    // recorded and building goes on, so that the rest of the file is checked as well.
    Object* build(const Json& node, Object* parent, const std::string& path) {
        if (!node.is_object()) {
            error(path, "expected an object");
            return nullptr;
        }
        Object* o = nullptr;
        if (node.contains("prefab")) {
            const Json& p = node["prefab"];
            if (!p.is_string()) {
                error(path + "/prefab", "expected a prefab name");
                return nullptr;
            }
            // Asked before the prefab is fetched, since loading a prefab that contains itself
            // would recurse without end.
            if (std::string cycle = world_.prefabCycle(p.get<std::string>()); !cycle.empty()) {
                error(path + "/prefab", "prefab \"" + p.get<std::string>() + "\" contains itself (" + cycle + ")");
                return nullptr;
            }
            Object* tmpl = world_.prefab(p.get<std::string>(), errors);
            if (!tmpl) {
                error(path + "/prefab", "no prefab named \"" + p.get<std::string>() + "\"");
                return nullptr;
            }
            o = world_.instantiate(*tmpl, parent);  // the world is building: the copy stays unborn
        } else {
            o = world_.createObject("Object", parent);
        }
        // A prefab's root has the hidden holder as its parent, so it is not listed here.
        if (!parent) newRoots_.push_back(o);
        auto& members = nodeMembers_;  // children are built after these are applied: one list serves
        members.clear();
        for (auto it = node.begin(); it != node.end(); ++it) {
            static const char* structure[] = {"components", "children", "prefab", "set", "comment"};
            const MemberInfo* m = objectMember(it.key());
            bool ok = m != nullptr;
            for (const char* k : structure) ok |= it.key() == k;
            // Recorded without leaving the loop, so several misspelt keys show up in one load.
            if (!ok) error(path + "/" + escape(it.key()), JsonReader::unknownKeyMessage(it.key(), nodeKeys()));
            if (m) members.push_back({m, &it.value()});
        }
        readMembers(members, o, path);
        if (node.contains("components")) {
            const Json& cs = node["components"];
            if (!cs.is_array()) {
                error(path + "/components", "expected an array of components");
            } else {
                for (size_t i = 0; i < cs.size(); ++i) readComponent(cs[i], o, path + "/components/" + std::to_string(i));
            }
        }
        if (node.contains("children")) {
            const Json& ch = node["children"];
            if (!ch.is_array()) {
                error(path + "/children", "expected an array of objects");
            } else {
                // A root has depth 0, so an object at depth 47 may have children and one at depth
                // 48 may not. In a prefab the hidden holder counts as a level too.
                if (depthOf(o) >= kMaxChildDepth) {
                    error(path + "/children", "objects nested more than " + std::to_string(kMaxChildDepth) + " deep");
                } else {
                    for (size_t i = 0; i < ch.size(); ++i) build(ch[i], o, path + "/children/" + std::to_string(i));
                }
            }
        }
        // Queued after the children were built, so inner sets come before outer ones and the outer
        // instance has the last word. The pointer leads into the parsed document, which must stay
        // alive until applySets().
        if (node.contains("set")) sets_.push_back({o, &node["set"], path + "/set"});
        return o;
    }

    void applySets() {
        for (auto& s : sets_) {
            if (!s.value->is_object()) {
                error(s.path, "expected an object of \"Child/Path:Component.field\": value");
                continue;
            }
            // Claims start afresh for each "set" block: two keys of one block may not set the same
            // thing, but an outer block may override an inner one.
            std::vector<Claim> claims;
            for (auto it = s.value->begin(); it != s.value->end(); ++it)
                applySet(s.target, it.key(), it.value(), s.path + "/" + escape(it.key()), claims);
        }
    }

    // World positions and rotations, once every parent's own transform is final: parents first.
    void applyWorldWrites() {
        // A child placed first would be carried off again when its parent moves. The sort is
        // stable, so writes to the same object keep the order they were queued in.
        std::stable_sort(waiting_.begin(), waiting_.end(), [&](const Waiting& a, const Waiting& b) { return depthOf(a.target.object) < depthOf(b.target.object); });
        for (auto& w : waiting_) writeTarget(w.target, w.value, *this, w.path);
        waiting_.clear();
        waitingOn_.clear();
    }

    // Has to come last: nodes, sets and delayed writes all pass this Builder as their context, so
    // any of them may queue a reference. Prefabs loaded during this loop use a Builder of their
    // own, so refs_ does not grow here.
    void resolve() {
        for (auto& r : refs_) resolveOne(r);
    }

    const std::vector<Object*>& newRoots() const { return newRoots_; }
    void setScope(Object* prefabRoot) { prefabScope_ = prefabRoot; }

private:
    // Counts the steps up to the topmost parent; `o` must not be null.
    static int depthOf(const Object* o) {
        int d = 0;
        for (; o->parent(); o = o->parent()) ++d;
        return d;
    }
    struct PendingRef {
        Handle* target;
        Json value;
        std::string path;
        const TypeDesc* type;
    };
    struct PendingSet {
        Object* target;
        // Points into the document instead of copying it.
        const Json* value;
        std::string path;
    };
    struct Waiting {
        FieldTarget target;
        Json value;
        std::string path;
    };
    // A whole member value given for an object, to catch two keys that set the same thing.
    struct Claim {
        Object* object;
        // Members that set the same thing in different ways share a slot, which is what claim()
        // and write() compare.
        std::string slot;
        std::string key;
    };

    // Used for the error message alone. Members without a setter are left out, and so is
    // "comment", which build() accepts without suggesting it.
    static const std::vector<std::string_view>& nodeKeys() {
        static const std::vector<std::string_view> keys = [] {
            std::vector<std::string_view> k;
            for (const MemberInfo& m : objectMembers())
                if (m.set) k.push_back(m.name);
            for (const char* structure : {"components", "children", "prefab", "set"}) k.push_back(structure);
            return k;
        }();
        return keys;
    }

    // False means an earlier key already set this slot on this object; the caller then skips the
    // write and the first key stands.
    bool claim(std::vector<Claim>& claims, const FieldTarget& t, const std::string& key, const std::string& path) {
        // Component fields and single parts of a member are exempt, so two keys may each set one
        // part of the same value.
        if (!t.member || t.part >= 0) return true;
        for (const Claim& c : claims)
            if (c.object == t.object && c.slot == t.member->slot) {
                error(path, "sets the same as \"" + c.key + "\": give only one of them");
                return false;
            }
        claims.push_back({t.object, t.member->slot, key});
        return true;
    }

    // Later writes win. A world-space member waits for the parents (applyWorldWrites), and so does
    // anything written after it to the same slot, so that the order the file gives is kept.
    void write(const FieldTarget& t, const Json& value, const std::string& path) {
        // Component fields do not depend on the parents, so they are written at once.
        if (!t.member) {
            writeTarget(t, value, *this, path);
            return;
        }
        bool behind = false;
        // A quick test that spares most objects the scan. An object stays in the set even if its
        // waiting writes are dropped, so a hit only means that the queue has to be searched.
        if (waitingOn_.count(t.object)) {
            auto sameSlot = [&](const Waiting& w) { return w.target.object == t.object && w.target.member->slot == t.member->slot; };
            // A whole value replaces all that was waiting for its slot. Take a world value in the
            // queue: a later local write to one part queues behind it, while a later whole local
            // value empties the slot's queue, leaves `behind` false and is written at once.
            if (t.part < 0) waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), sameSlot), waiting_.end());
            behind = std::any_of(waiting_.begin(), waiting_.end(), sameSlot);
        }
        if (t.member->world || behind) {
            waiting_.push_back({t, value, path});
            waitingOn_.insert(t.object);
        } else {
            writeTarget(t, value, *this, path);
        }
    }

    // JsonReader::child puts a separator before the key; substr(1) takes it off again, because
    // callers add their own.
    static std::string escape(const std::string& key) { return JsonReader::child("", key).substr(1); }


    // In the table's order, whatever order the file gives them in.
    void readMembers(std::vector<std::pair<const MemberInfo*, const Json*>>& members, Object* o, const std::string& path) {
        // Pairs compare by MemberInfo address first, so this relies on objectMember() returning
        // pointers into one contiguous table.
        std::sort(members.begin(), members.end());
        auto& claims = nodeClaims_;
        claims.clear();
        for (auto [m, value] : members) {
            FieldTarget t;
            t.object = o;
            t.member = m;
            std::string p = path + "/" + m->name;
            if (claim(claims, t, m->name, p)) write(t, *value, p);
        }
    }

    void readComponent(const Json& c, Object* o, const std::string& path) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            error(path, "expected an object with a \"type\"");
            return;
        }
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* t = TypeRegistry::find(typeName);
        if (!t) {
            error(path + "/type", "unknown component \"" + typeName + "\"");
            return;
        }
        // Added before its fields are read, so fields the file leaves out keep the defaults of the
        // new component.
        Component* comp = o->addComponent(*t);
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() == "type" || it.key() == "comment") continue;
            // Not a described field but a state of the component itself, hence handled ahead of
            // the field lookup.
            if (it.key() == "enabled") {
                if (it.value().is_boolean()) comp->setEnabled(it.value().get<bool>());
                else error(path + "/enabled", "expected true or false");
                continue;
            }
            const FieldInfo* f = t->field(it.key());
            if (!f) {
                std::vector<std::string_view> names{"type", "enabled"};
                for (const auto& fi : t->fields) names.push_back(fi.name);
                error(path + "/" + escape(it.key()), JsonReader::unknownKeyMessage(it.key(), names, typeName));
                continue;
            }
            // The result can be ignored: an error in the list is enough for the whole file to be
            // refused.
            readJson(*f->type, t->fieldAddr(comp, *f), it.value(), *this, path + "/" + escape(it.key()));
        }
    }

    // "Child/Path:Component.field.sub" or "Child/Path.member" (an empty path is the object itself).
    void applySet(Object* base, const std::string& key, const Json& value, const std::string& path, std::vector<Claim>& claims) {
        FieldPath fp;
        std::string err;
        if (!parseFieldPath(key, fp, err)) {
            error(path, err);
            return;
        }
        Object* o = fp.object.empty() ? base : base->findChild(fp.object);
        if (!o) {
            error(path, "no object \"" + fp.object + "\" in this instance");
            return;
        }
        FieldTarget t;
        if (!walkFieldPath(fp, *o, t, err)) {
            error(path, err);
            return;
        }
        // Tested on the object where the walk ended, because that is the one to be written.
        // isChildOf has to accept `base` itself, for keys without an object path.
        if (!t.object->isChildOf(base)) {
            error(path, "reaches outside this instance");
            return;
        }
        if (claim(claims, t, key, path)) write(t, value, path);
    }

    // Accepts {"prefab": NAME} or a path with an optional component. "Door/Lamp:Light" splits at
    // the first colon into the path "Door/Lamp" and the component name "Light".
    void resolveOne(PendingRef& r) {
        const Json& v = r.value;
        Object* target = nullptr;
        std::string compName;
        if (v.is_object()) {
            // The size test refuses extra keys beside "prefab".
            if (!v.contains("prefab") || !v["prefab"].is_string() || v.size() != 1) {
                error(r.path, "expected {\"prefab\": NAME}");
                return;
            }
            if (std::string cycle = world_.prefabCycle(v["prefab"].get<std::string>()); !cycle.empty()) {
                error(r.path, "prefab \"" + v["prefab"].get<std::string>() + "\" refers to itself (" + cycle + ")");
                return;
            }
            // The reference leads to the prefab's template itself; no copy is made.
            target = world_.prefab(v["prefab"].get<std::string>(), errors);
            if (!target) {
                error(r.path, "no prefab named \"" + v["prefab"].get<std::string>() + "\"");
                return;
            }
        } else {
            std::string p = v.get<std::string>();
            size_t colon = p.find(':');
            if (colon != std::string::npos) {
                compName = p.substr(colon + 1);
                p = p.substr(0, colon);
            }
            target = lookup(p);
            if (!target) {
                error(r.path, "no object at \"" + p + "\"");
                return;
            }
        }
        // An object field has no use for a component name, so one is reported and not dropped.
        if (r.type->kind == Kind::ObjectRef) {
            if (!compName.empty()) {
                error(r.path, "an object reference takes a path without \":Component\"");
                return;
            }
            *r.target = target->handle();
            return;
        }
        Component* c = nullptr;
        // A named component must also fit the field's type. Without a name, the first component of
        // that type on the object is taken.
        if (!compName.empty()) {
            c = target->getComponent(compName);
            if (c && !r.type->acceptsComponent(c)) {
                error(r.path, compName + " on \"" + target->name() + "\" is not the kind of component this field holds");
                return;
            }
        } else {
            c = r.type->findComponent(*target);
        }
        if (!c) {
            error(r.path, "\"" + target->path() + "\" has no " + (compName.empty() ? std::string("component of the needed kind") : compName));
            return;
        }
        *r.target = c->handle();
    }

    // In a scene, "/Yard/Crane/Hook" loses its leading slash, `first` becomes "Yard" and
    // "Crane/Hook" is searched below that root.
    Object* lookup(const std::string& p) {
        if (prefabScope_) {
            // Inside a prefab, an empty path or "." means the prefab's own root.
            if (p.empty() || p == ".") return prefabScope_;
            return prefabScope_->findChild(p);
        }
        std::string path = p;
        if (!path.empty() && path[0] == '/') path.erase(0, 1);
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        // Roots of this file come first, so a new object wins over a kept one of the same name.
        // When several roots share a name, the search goes on until one of them has the child.
        for (Object* r : newRoots_) {
            if (r->name() != first) continue;
            if (slash == std::string::npos) return r;
            if (Object* o = r->findChild(path.substr(slash + 1))) return o;
        }
        return world_.findPath(path);  // objects kept alive from earlier scenes
    }

    World& world_;
    Object* prefabScope_;
    std::vector<PendingRef> refs_;
    std::vector<PendingSet> sets_;
    std::vector<Waiting> waiting_;
    std::vector<std::pair<const MemberInfo*, const Json*>> nodeMembers_;
    std::vector<Claim> nodeClaims_;
    // Addresses for membership tests only; they are not followed.
    std::unordered_set<const Object*> waitingOn_;
    std::vector<Object*> newRoots_;
};

}  // namespace

namespace {

// For settings, which hold colours and numbers and no references, so there is nothing to resolve.
struct NoRefs : ReadContext {
    void objectRef(Handle*, const Json&, const std::string&, const TypeDesc&) override {}
};

// One colour of the sky or the fog: a colour as everywhere in the data, each channel 0 to 1.
std::optional<Color> readAtmosphereColor(const Json& v, ReadContext& ctx, const std::string& path) {
    Color c;
    if (!readJson(typeOf<Color>(), &c, v, ctx, path)) return std::nullopt;
    for (float ch : {c.r, c.g, c.b, c.a}) {
        // Written as a negated range so that NaN is refused as well. Alpha is held to the same
        // range.
        if (!(ch >= 0.0f && ch <= 1.0f)) {
            ctx.error(path, "colour channels run from 0 to 1");
            return std::nullopt;
        }
    }
    return c;
}

}  // namespace

// Values that are missing or refused are simply left unset in the result. The same function serves
// to check a file and to apply it, with the errors going to the caller's list.
SceneAtmosphere SceneAtmosphere::read(const Json& settings, const std::string& file, ErrorList& errors) {
    SceneAtmosphere a;
    if (!settings.is_object()) return a;
    NoRefs ctx;
    ctx.file = file;
    ctx.errors = &errors;
    // Each block is an object of known keys, so a misspelt "horizn" is reported, never ignored.
    auto block = [&](const char* name, std::initializer_list<std::string_view> keys, auto&& each) {
        // Both blocks are optional.
        if (!settings.contains(name)) return;
        const Json& b = settings[name];
        const std::string at = std::string("/settings/") + name;
        if (!b.is_object()) {
            ctx.error(at, "expected an object");
            return;
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (it.key() == "comment") continue;
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
                ctx.error(JsonReader::child(at, it.key()), JsonReader::unknownKeyMessage(it.key(), std::vector<std::string_view>(keys)));
                continue;
            }
            // Reached only with a key from `keys`, which lets the callbacks treat their last case
            // as the one remaining name.
            each(it.key(), it.value(), JsonReader::child(at, it.key()));
        }
    };
    block("sky", {"zenith", "horizon", "ground"}, [&](const std::string& key, const Json& v, const std::string& path) {
        auto c = readAtmosphereColor(v, ctx, path);
        (key == "zenith" ? a.zenith : key == "horizon" ? a.horizon : a.ground) = c;
    });
    block("fog", {"color", "density"}, [&](const std::string& key, const Json& v, const std::string& path) {
        if (key == "color") {
            a.fogColor = readAtmosphereColor(v, ctx, path);
            return;
        }
        float d = 0;
        if (!readJson(typeOf<float>(), &d, v, ctx, path)) return;
        // 0.011 is the light haze of the yards; 0.2 already hides everything past ten metres.
        if (!(d >= 0.0f && d <= 1.0f)) {
            ctx.error(path, "the fog density runs from 0 (no fog) to 1");
            return;
        }
        a.fogDensity = d;
    });
    return a;
}

bool SceneLoader::loadSceneFile(World& world, const std::string& file, ErrorList& errors, Json* settingsOut, std::vector<Object*>* rootsOut) {
    Json doc;
    // The list may already hold errors from elsewhere, so success is judged by whether it has
    // grown.
    size_t before = errors.size();
    if (!parseFile(file, doc, errors, {"format", "name", "settings", "objects"})) return false;
    if (doc.contains("settings") && !doc["settings"].is_object()) errors.add(file, "/settings", "expected an object");
    else if (doc.contains("settings")) SceneAtmosphere::read(doc["settings"], file, errors);
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        errors.add(file, "/objects", "expected an array of objects");
        // Still ahead of beginBuild(), so there is nothing to undo.
        return false;
    }
    world.beginBuild();
    Builder b(world, file, errors, nullptr);
    const Json& objs = doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) b.build(objs[i], nullptr, "/objects/" + std::to_string(i));
    b.applySets();
    b.applyWorldWrites();
    b.resolve();
    // Also catches errors from prefabs that this scene pulled in, since they go to the same list.
    if (errors.size() != before) {
        // Nothing of a broken file stays: it is torn down before anything came alive.
        for (Object* r : b.newRoots()) world.destroyNow(r);
        // The build is closed by hand, as endBuild() is the path for objects that are to start.
        if (world.building_ > 0) --world.building_;
        return false;
    }
    // Hands out an empty object when the file has no settings, so callers can use contains()
    // without testing the type.
    if (settingsOut) *settingsOut = doc.contains("settings") ? doc["settings"] : Json::object();
    if (rootsOut) *rootsOut = b.newRoots();
    world.endBuild(b.newRoots());
    return true;
}

Object* SceneLoader::loadPrefab(World& world, const std::string& name, ErrorList& errors) {
    // Prefab names come from data files and the console: plain names only, never a path.
    bool ok = !name.empty() && name.find("..") == std::string::npos;
    // The cast is needed because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    for (char c : name) ok &= std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.';
    if (!ok) {
        errors.add("prefabs", "", "bad prefab name \"" + name + "\"");
        return nullptr;
    }
    // The extension is appended, not replaced, so a name with a dot such as "crate.big" leads to
    // "crate.big.json".
    std::string file = (fs::path(world.env().dataDir) / "prefabs" / (name + ".json")).string();
    if (!fs::exists(file)) {
        errors.add(file, "", "no such prefab file");
        return nullptr;
    }
    Json doc;
    size_t before = errors.size();
    if (!parseFile(file, doc, errors, {"format", "root"})) return nullptr;
    if (!doc.contains("root") || !doc["root"].is_object()) {
        errors.add(file, "/root", "expected the prefab's root object");
        return nullptr;
    }
    Object* holder = world.makeTemplateRoot();
    world.beginBuild();
    Builder b(world, file, errors, nullptr);
    Object* root = b.build(doc["root"], holder, "/root");
    // Setting the scope after build() is early enough, because references are only queued until
    // resolve().
    b.setScope(root);  // references inside a prefab are paths from its root
    b.applySets();
    b.applyWorldWrites();
    b.resolve();
    // Closes this level only. A scene whose node asked for the prefab may still be building, and
    // building_ counts the nested builds.
    if (world.building_ > 0) --world.building_;
    // The root can be null when the root node names a prefab that cannot be used.
    if (errors.size() != before || !root) {
        if (root) world.destroyNow(root);
        return nullptr;
    }
    // Templates never come alive: their hidden holder keeps them out of the running world.
    std::vector<Object*> tree;
    World::collectTree(root, tree);
    for (Object* o : tree) o->unborn_ = false;
    return root;
}

// Goes through the complete load, endBuild() included, so the objects exist in the world for a
// moment before they are destroyed again.
bool SceneLoader::check(World& world, const std::string& file, ErrorList& errors) {
    std::vector<Object*> roots;
    if (!loadSceneFile(world, file, errors, nullptr, &roots)) return false;
    for (Object* r : roots) world.destroyNow(r);
    return true;
}

// ----- scene manager -------------------------------------------------------------------------------

bool SceneManager::readBuildList(const std::string& dataDir, ErrorList& errors) {
    std::string file = (fs::path(dataDir) / "scenes" / "scenes.json").string();
    Json doc;
    if (!parseFile(file, doc, errors, {"format", "scenes"})) return false;
    if (!doc.contains("scenes") || !doc["scenes"].is_array()) {
        errors.add(file, "/scenes", "expected an array of scene names");
        return false;
    }
    // The old list is dropped only once the new file has proved readable, so a failed read keeps
    // the scenes known so far.
    names_.clear();
    files_.clear();
    const Json& s = doc["scenes"];
    for (size_t i = 0; i < s.size(); ++i) {
        if (!s[i].is_string()) {
            errors.add(file, "/scenes/" + std::to_string(i), "expected a scene name");
            // A bad entry takes no index: in ["a", 5, "b"] scene "b" gets build index 1, and the
            // call returns false.
            continue;
        }
        registerScene(s[i].get<std::string>(), (fs::path(dataDir) / "scenes" / (s[i].get<std::string>() + ".json")).string());
    }
    // Judges the whole list, so errors that were in it on entry also make the result false.
    return errors.empty();
}

// Registering a known name changes its file and keeps its build index. names_ and files_ run in
// parallel and must grow together.
void SceneManager::registerScene(const std::string& name, const std::string& file) {
    int i = indexOf(name);
    if (i >= 0) {
        files_[i] = file;
        return;
    }
    names_.push_back(name);
    files_.push_back(file);
}

bool SceneManager::registered(const std::string& name) const { return indexOf(name) >= 0; }

int SceneManager::indexOf(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

// Only notes the name, so a behaviour can call it without its own object being destroyed beneath
// it. A later request before applyPending() replaces this one.
bool SceneManager::loadScene(const std::string& name) {
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        return false;
    }
    pending_ = name;
    return true;
}

// The index is the position in the registration order.
bool SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(names_.size())) {
        log::error("cannot load scene number {}: there are {} scenes", buildIndex, names_.size());
        return false;
    }
    return loadScene(names_[buildIndex]);
}

// The result is never null: an unknown scene gives an operation already marked as failed, and a
// load in progress is left alone.
std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name, int frames) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = name;
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        op->failed = true;
        return op;
    }
    async_ = op;
    // Zero or negative counts become 1, which loads at the next applyPending().
    asyncFrames_ = std::max(1, frames);
    asyncFrame_ = 0;
    return op;
}

// The asynchronous load is a countdown followed by an ordinary blocking switch.
void SceneManager::applyPending() {
    if (async_ && !async_->done && !async_->failed) {
        ++asyncFrame_;
        if (asyncFrame_ < asyncFrames_) {
            // With 3 frames the progress reads 0.3 and 0.6, and the third call loads and ends at
            // 1. The value 0.9 is left standing while the switch runs.
            async_->progress = 0.9f * static_cast<float>(asyncFrame_) / static_cast<float>(asyncFrames_);
        } else {
            auto op = async_;
            // Released before the switch, so that a new asynchronous load requested while the
            // scene starts is not wiped afterwards.
            async_.reset();
            op->progress = 0.9f;
            if (switchTo(op->scene)) {
                op->progress = 1.0f;
                op->done = true;
            } else {
                op->failed = true;
            }
            // One switch per call: a plain request made meanwhile waits for the next one.
            return;
        }
    }
    if (!pending_.empty()) {
        std::string name = pending_;
        // Cleared before the switch for the same reason: a scene that asks for another one while
        // starting must keep its request.
        pending_.clear();
        switchTo(name);
    }
}

// Switches at once, without waiting for applyPending(), so it must not be called from code
// belonging to an object of the current scene.
bool SceneManager::loadNow(const std::string& name) {
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        lastFailed_ = true;
        return false;
    }
    return switchTo(name);
}

// The name must be registered, because the index is used without a test.
bool SceneManager::switchTo(const std::string& name) {
    // Only for the log line: how long the player looked at a frozen frame.
    const auto began = std::chrono::steady_clock::now();
    int i = indexOf(name);
    // Done before reading, so paths in the new file cannot match objects of the old scene. The
    // price is that a failed load leaves no scene at all.
    world_.clearScene();
    lastErrors_ = {};
    Json settings;
    if (!SceneLoader::loadSceneFile(world_, files_[i], lastErrors_, &settings)) {
        for (const auto& e : lastErrors_.items()) log::error("{}", e);
        log::error("scene \"{}\" did not start", name);
        lastFailed_ = true;
        // No scene is current now, and the environment still has the values of the previous one.
        current_.clear();
        return false;
    }
    lastFailed_ = false;
    current_ = name;
    ++loads_;
    Environment& env = world_.env();
    // Back to the default first, so that a scene without its own ambient light does not inherit
    // the last one.
    env.ambientLight = Environment{}.ambientLight;
    // Checked when the file was read, which refused it on a mistake.
    ErrorList checked;
    env.atmosphere = SceneAtmosphere::read(settings, files_[i], checked);
    if (settings.contains("ambientLight")) {
        Color c;
        NoRefs ctx;
        ctx.file = files_[i];
        ctx.errors = &lastErrors_;
        // A colour that cannot be read leaves the default light in place; the scene itself is
        // already running.
        if (readJson(typeOf<Color>(), &c, settings["ambientLight"], ctx, "/settings/ambientLight")) env.ambientLight = c;
    }
    // Modules are told last, when the objects exist and the environment has its final values. They
    // get the raw settings, so they can read keys of their own.
    for (auto& m : world_.modules()) m->sceneStarted(world_, settings);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    log::info("scene \"{}\" started (loaded in {:.1f} ms)", name, ms);
    return true;
}

}  // namespace engine
