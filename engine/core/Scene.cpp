#include "engine/core/Scene.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool readFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool parseFile(const std::string& file, Json& out, ErrorList& errors) {
    std::string text;
    if (!readFile(file, text)) {
        errors.add(file, "", "cannot read the file");
        return false;
    }
    try {
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        errors.add(file, "", std::string("malformed JSON: ") + e.what());
        return false;
    }
    if (!out.is_object()) {
        errors.add(file, "", "expected an object at the top");
        return false;
    }
    if (out.contains("format")) {
        if (!out["format"].is_number_integer()) {
            errors.add(file, "/format", "expected an integer");
            return false;
        }
        int f = out["format"].get<int>();
        if (f > kDataFormat) {
            errors.add(file, "/format", "format " + std::to_string(f) + " is newer than this game understands (" + std::to_string(kDataFormat) + ")");
            return false;
        }
    }
    return true;
}

// Builds objects from one file and resolves the references its values make.
class Builder : public ReadContext {
public:
    Builder(World& w, const std::string& f, ErrorList& e, Object* prefabRoot) : world_(w), prefabScope_(prefabRoot) {
        file = f;
        errors = &e;
    }

    void objectRef(Handle* target, const Json& value, const std::string& path, const TypeDesc& type) override {
        refs_.push_back({target, value, path, &type});
    }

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
            Object* tmpl = world_.prefab(p.get<std::string>(), errors);
            if (!tmpl) {
                error(path + "/prefab", "no prefab named \"" + p.get<std::string>() + "\"");
                return nullptr;
            }
            o = world_.instantiate(*tmpl, parent);  // the world is building: the copy stays unborn
        } else {
            o = world_.createObject("Object", parent);
        }
        if (!parent) newRoots_.push_back(o);
        static const char* known[] = {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "prefab", "set"};
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok |= it.key() == k;
            if (!ok) error(path + "/" + it.key(), "unknown key (expected one of name, tag, layer, active, position, rotation, scale, components, children, prefab, set)");
        }
        readHeader(node, o, path);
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
                for (size_t i = 0; i < ch.size(); ++i) build(ch[i], o, path + "/children/" + std::to_string(i));
            }
        }
        if (node.contains("set")) sets_.push_back({o, &node["set"], path + "/set"});
        return o;
    }

    void applySets() {
        for (auto& s : sets_) {
            if (!s.value->is_object()) {
                error(s.path, "expected an object of \"Child/Path:Component.field\": value");
                continue;
            }
            for (auto it = s.value->begin(); it != s.value->end(); ++it) applySet(s.target, it.key(), it.value(), s.path + "/" + escape(it.key()));
        }
    }

    void resolve() {
        for (auto& r : refs_) resolveOne(r);
    }

    const std::vector<Object*>& newRoots() const { return newRoots_; }
    void setScope(Object* prefabRoot) { prefabScope_ = prefabRoot; }

private:
    struct PendingRef {
        Handle* target;
        Json value;
        std::string path;
        const TypeDesc* type;
    };
    struct PendingSet {
        Object* target;
        const Json* value;
        std::string path;
    };

    static std::string escape(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
        return out;
    }


    void readHeader(const Json& node, Object* o, const std::string& path) {
        if (node.contains("name")) {
            if (node["name"].is_string()) o->setName(node["name"].get<std::string>());
            else error(path + "/name", "expected a string");
        }
        if (node.contains("tag")) {
            if (node["tag"].is_string()) o->setTag(node["tag"].get<std::string>());
            else error(path + "/tag", "expected a string");
        }
        if (node.contains("layer")) {
            const Json& l = node["layer"];
            if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() <= 31) o->setLayer(l.get<int>());
            else error(path + "/layer", "expected a layer number from 0 to 31");
        }
        if (node.contains("active")) {
            if (node["active"].is_boolean()) o->setActive(node["active"].get<bool>());
            else error(path + "/active", "expected true or false");
        }
        Vec3 v;
        if (node.contains("position") && readJson(typeOf<Vec3>(), &v, node["position"], *this, path + "/position")) o->setLocalPosition(v);
        if (node.contains("rotation")) {
            Quat q;
            if (readJson(typeOf<Quat>(), &q, node["rotation"], *this, path + "/rotation")) o->setLocalRotation(q);
        }
        if (node.contains("scale") && readJson(typeOf<Vec3>(), &v, node["scale"], *this, path + "/scale")) o->setLocalScale(v);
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
        Component* comp = o->addComponent(*t);
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                if (it.value().is_boolean()) comp->setEnabled(it.value().get<bool>());
                else error(path + "/enabled", "expected true or false");
                continue;
            }
            const FieldInfo* f = t->field(it.key());
            if (!f) {
                error(path + "/" + escape(it.key()), "unknown field of " + typeName);
                continue;
            }
            readJson(*f->type, t->fieldAddr(comp, *f), it.value(), *this, path + "/" + escape(it.key()));
        }
    }

    // "Child/Path:Component.field.sub" or "Child/Path.active" (an empty path is the object itself).
    void applySet(Object* base, const std::string& key, const Json& value, const std::string& path) {
        size_t colon = key.find(':');
        std::string objPath = colon == std::string::npos ? key : key.substr(0, colon);
        std::string member;
        if (colon == std::string::npos) {
            size_t dot = objPath.rfind('.');
            if (dot == std::string::npos) {
                error(path, "expected \"Child/Path:Component.field\" or \"Child/Path.active\"");
                return;
            }
            member = objPath.substr(dot + 1);
            objPath = objPath.substr(0, dot);
        }
        Object* o = objPath.empty() ? base : base->findChild(objPath);
        if (!o) {
            error(path, "no object \"" + objPath + "\" in this instance");
            return;
        }
        if (colon == std::string::npos) {
            if (member == "active" && value.is_boolean()) o->setActive(value.get<bool>());
            else if (member == "name" && value.is_string()) o->setName(value.get<std::string>());
            else if (member == "tag" && value.is_string()) o->setTag(value.get<std::string>());
            else if (member == "layer" && value.is_number_integer()) o->setLayer(value.get<int>());
            else if (member == "position") {
                Vec3 v;
                if (readJson(typeOf<Vec3>(), &v, value, *this, path)) o->setLocalPosition(v);
            } else if (member == "rotation") {
                Quat q;
                if (readJson(typeOf<Quat>(), &q, value, *this, path)) o->setLocalRotation(q);
            } else if (member == "scale") {
                Vec3 v;
                if (readJson(typeOf<Vec3>(), &v, value, *this, path)) o->setLocalScale(v);
            } else
                error(path, "cannot set \"" + member + "\" this way");
            return;
        }
        std::string rest = key.substr(colon + 1);
        size_t dot = rest.find('.');
        if (dot == std::string::npos) {
            error(path, "expected Component.field after ':'");
            return;
        }
        std::string compName = rest.substr(0, dot);
        std::string fieldPath = rest.substr(dot + 1);
        Component* comp = o->getComponent(compName);
        if (!comp) {
            error(path, "\"" + o->name() + "\" has no " + compName);
            return;
        }
        if (fieldPath == "enabled") {
            if (value.is_boolean()) comp->setEnabled(value.get<bool>());
            else error(path, "expected true or false");
            return;
        }
        const TypeInfo& t = comp->typeInfo();
        void* storage = t.self(comp);
        const TypeDesc* type = nullptr;
        std::vector<FieldInfo> none;
        const std::vector<FieldInfo>* fields = &t.fields;
        std::stringstream ss(fieldPath);
        std::string part;
        while (std::getline(ss, part, '.')) {
            const FieldInfo* f = nullptr;
            for (const auto& fi : *fields)
                if (fi.name == part) f = &fi;
            if (!f) {
                error(path, compName + " has no field \"" + part + "\"");
                return;
            }
            storage = f->addr(storage);
            type = f->type;
            fields = type->kind == Kind::Record ? &type->fields : &none;
        }
        readJson(*type, storage, value, *this, path);
    }

    void resolveOne(PendingRef& r) {
        const Json& v = r.value;
        Object* target = nullptr;
        std::string compName;
        if (v.is_object()) {
            if (!v.contains("prefab") || !v["prefab"].is_string() || v.size() != 1) {
                error(r.path, "expected {\"prefab\": NAME}");
                return;
            }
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
        if (r.type->kind == Kind::ObjectRef) {
            if (!compName.empty()) {
                error(r.path, "an object reference takes a path without \":Component\"");
                return;
            }
            *r.target = target->handle();
            return;
        }
        Component* c = nullptr;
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

    Object* lookup(const std::string& p) {
        if (prefabScope_) {
            if (p.empty() || p == ".") return prefabScope_;
            return prefabScope_->findChild(p);
        }
        std::string path = p;
        if (!path.empty() && path[0] == '/') path.erase(0, 1);
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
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
    std::vector<Object*> newRoots_;
};

}  // namespace

bool SceneLoader::loadSceneFile(World& world, const std::string& file, ErrorList& errors, Json* settingsOut, std::vector<Object*>* rootsOut) {
    Json doc;
    size_t before = errors.size();
    if (!parseFile(file, doc, errors)) return false;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "format" && it.key() != "name" && it.key() != "settings" && it.key() != "objects")
            errors.add(file, "/" + it.key(), "unknown key (expected format, name, settings, objects)");
    if (doc.contains("settings") && !doc["settings"].is_object()) errors.add(file, "/settings", "expected an object");
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        errors.add(file, "/objects", "expected an array of objects");
        return false;
    }
    world.beginBuild();
    Builder b(world, file, errors, nullptr);
    const Json& objs = doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) b.build(objs[i], nullptr, "/objects/" + std::to_string(i));
    b.applySets();
    b.resolve();
    if (errors.size() != before) {
        // Nothing of a broken file stays: it is torn down before anything came alive.
        for (Object* r : b.newRoots()) world.destroyNow(r);
        if (world.building_ > 0) --world.building_;
        return false;
    }
    if (settingsOut) *settingsOut = doc.contains("settings") ? doc["settings"] : Json::object();
    if (rootsOut) *rootsOut = b.newRoots();
    world.endBuild(b.newRoots());
    return true;
}

Object* SceneLoader::loadPrefab(World& world, const std::string& name, ErrorList& errors) {
    // Prefab names come from data files and the console: plain names only, never a path.
    bool ok = !name.empty() && name.find("..") == std::string::npos;
    for (char c : name) ok &= std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.';
    if (!ok) {
        errors.add("prefabs", "", "bad prefab name \"" + name + "\"");
        return nullptr;
    }
    std::string file = (fs::path(world.env().dataDir) / "prefabs" / (name + ".json")).string();
    if (!fs::exists(file)) {
        errors.add(file, "", "no such prefab file");
        return nullptr;
    }
    Json doc;
    size_t before = errors.size();
    if (!parseFile(file, doc, errors)) return nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "format" && it.key() != "root") errors.add(file, "/" + it.key(), "unknown key (expected format, root)");
    if (!doc.contains("root") || !doc["root"].is_object()) {
        errors.add(file, "/root", "expected the prefab's root object");
        return nullptr;
    }
    Object* holder = world.makeTemplateRoot();
    world.beginBuild();
    Builder b(world, file, errors, nullptr);
    Object* root = b.build(doc["root"], holder, "/root");
    b.setScope(root);  // references inside a prefab are paths from its root
    b.applySets();
    b.resolve();
    if (world.building_ > 0) --world.building_;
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
    if (!parseFile(file, doc, errors)) return false;
    if (!doc.contains("scenes") || !doc["scenes"].is_array()) {
        errors.add(file, "/scenes", "expected an array of scene names");
        return false;
    }
    names_.clear();
    files_.clear();
    const Json& s = doc["scenes"];
    for (size_t i = 0; i < s.size(); ++i) {
        if (!s[i].is_string()) {
            errors.add(file, "/scenes/" + std::to_string(i), "expected a scene name");
            continue;
        }
        registerScene(s[i].get<std::string>(), (fs::path(dataDir) / "scenes" / (s[i].get<std::string>() + ".json")).string());
    }
    return errors.empty();
}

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

bool SceneManager::loadScene(const std::string& name) {
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        return false;
    }
    pending_ = name;
    return true;
}

bool SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(names_.size())) {
        log::error("cannot load scene number {}: there are {} scenes", buildIndex, names_.size());
        return false;
    }
    return loadScene(names_[buildIndex]);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name, int frames) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = name;
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        op->failed = true;
        return op;
    }
    async_ = op;
    asyncFrames_ = std::max(1, frames);
    asyncFrame_ = 0;
    return op;
}

void SceneManager::applyPending() {
    if (async_ && !async_->done && !async_->failed) {
        ++asyncFrame_;
        if (asyncFrame_ < asyncFrames_) {
            async_->progress = 0.9f * static_cast<float>(asyncFrame_) / static_cast<float>(asyncFrames_);
        } else {
            auto op = async_;
            async_.reset();
            op->progress = 0.9f;
            if (switchTo(op->scene)) {
                op->progress = 1.0f;
                op->done = true;
            } else {
                op->failed = true;
            }
            return;
        }
    }
    if (!pending_.empty()) {
        std::string name = pending_;
        pending_.clear();
        switchTo(name);
    }
}

bool SceneManager::loadNow(const std::string& name) {
    if (!registered(name)) {
        log::error("cannot load scene \"{}\": it is not registered", name);
        lastFailed_ = true;
        return false;
    }
    return switchTo(name);
}

bool SceneManager::switchTo(const std::string& name) {
    int i = indexOf(name);
    world_.clearScene();
    lastErrors_ = {};
    Json settings;
    if (!SceneLoader::loadSceneFile(world_, files_[i], lastErrors_, &settings)) {
        for (const auto& e : lastErrors_.items()) log::error("{}", e);
        log::error("scene \"{}\" did not start", name);
        lastFailed_ = true;
        current_.clear();
        return false;
    }
    lastFailed_ = false;
    current_ = name;
    ++loads_;
    Environment& env = world_.env();
    env.ambientLight = Environment{}.ambientLight;
    if (settings.contains("ambientLight")) {
        Color c;
        struct NoRefs : ReadContext {
            void objectRef(Handle*, const Json&, const std::string&, const TypeDesc&) override {}
        } ctx;
        ctx.file = files_[i];
        ctx.errors = &lastErrors_;
        if (readJson(typeOf<Color>(), &c, settings["ambientLight"], ctx, "/settings/ambientLight")) env.ambientLight = c;
    }
    for (auto& m : world_.modules()) m->sceneStarted(world_, settings);
    log::info("scene \"{}\" started", name);
    return true;
}

}  // namespace engine
