#include "engine/core/Console.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Text.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

Object* findWithComponent(const std::vector<Object*>& list, const std::string& type) {
    for (Object* o : list) {
        if (o->getComponent(type)) return o;
        if (Object* r = findWithComponent(o->children(), type)) return r;
    }
    return nullptr;
}

const char* kObjectMembers[] = {"active", "activeSelf", "position", "localPosition", "rotation", "localRotation", "scale", "name", "tag", "layer", "childCount"};

bool isObjectMember(const std::string& m) {
    for (const char* k : kObjectMembers)
        if (m == k) return true;
    return false;
}

Json vec3Json(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Where a walk through an expression stands.
struct Cursor {
    Object* object = nullptr;
    Component* component = nullptr;
    const TypeDesc* type = nullptr;
    void* storage = nullptr;
    Json plain;  // a value already taken out (object members)
    bool hasPlain = false;
};

// Immediate references for `set`: paths resolve against the running world at once.
class LiveContext : public ReadContext {
public:
    explicit LiveContext(Console& c) : console(c) {}
    Console& console;
    void objectRef(Handle* target, const Json& value, const std::string& path, const TypeDesc& type) override {
        if (!value.is_string()) {
            error(path, "expected a path");
            return;
        }
        std::string p = value.get<std::string>(), comp;
        size_t colon = p.find(':');
        if (colon != std::string::npos) comp = p.substr(colon + 1), p = p.substr(0, colon);
        std::string err;
        Object* o = console.resolveObject(p, err);
        if (!o) {
            error(path, err);
            return;
        }
        if (type.kind == Kind::ObjectRef) {
            *target = o->handle();
            return;
        }
        Component* c = comp.empty() ? type.findComponent(*o) : o->getComponent(comp);
        if (!c || !type.acceptsComponent(c)) {
            error(path, "\"" + p + "\" has no component of the needed kind");
            return;
        }
        *target = c->handle();
    }
};

}  // namespace

Console::Console(World& world) : world_(world) {
    output = [](const std::string& s) {
        std::fputs((s + "\n").c_str(), stdout);
        std::fflush(stdout);
    };

    addCommand("load", [](Console& c, const std::string& a, std::string& err) {
        if (a.empty()) return err = "load needs a scene name", false;
        if (!c.world().scenes().loadScene(a)) return err = "no scene named \"" + a + "\" is registered", false;
        c.runFrames(1);  // the switch happens at the end of the frame
        return true;
    });
    addCommand("wait", [](Console& c, const std::string& a, std::string& err) {
        char* end = nullptr;
        double s = std::strtod(a.c_str(), &end);
        if (a.empty() || *end != '\0' || s < 0) return err = "wait needs a number of seconds", false;
        c.runFrames(static_cast<int>(std::lround(s * 60.0)));
        return true;
    });
    addCommand("frames", [](Console& c, const std::string& a, std::string& err) {
        char* end = nullptr;
        long n = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end != '\0' || n < 0) return err = "frames needs a whole number", false;
        c.runFrames(static_cast<int>(n));
        return true;
    });
    addCommand("print", [](Console& c, const std::string& a, std::string& err) {
        Json v;
        if (!c.evaluate(a, v, err)) return false;
        c.say(a + " = " + show(v));
        return true;
    });
    addCommand("set", [](Console& c, const std::string& a, std::string& err) {
        // The target ends at the first space after its ':' (or after an object member).
        std::string target, value;
        size_t colon = a.find(':');
        size_t split = std::string::npos;
        if (colon != std::string::npos) {
            split = a.find(' ', colon);
        } else {
            for (const char* m : kObjectMembers) {
                std::string key = std::string(".") + m + " ";
                size_t at = a.rfind(key);
                if (at != std::string::npos) {
                    split = at + key.size() - 1;
                    break;
                }
            }
        }
        if (split == std::string::npos) return err = "set needs PATH:Component.field VALUE", false;
        target = trim(a.substr(0, split));
        value = trim(a.substr(split));
        return c.assign(target, value, err);
    });
    addCommand("call", [](Console& c, const std::string& a, std::string& err) { return c.callCmd(a, err); });
}

void Console::addCommand(const std::string& name, CommandFn fn) { commands_[name] = std::move(fn); }
void Console::addExpression(const std::string& prefix, ExprFn fn) { expressions_.push_back({prefix, std::move(fn)}); }

bool Console::loadScript(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        fail(2, file + ": cannot read the script");
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) queueLine(line, file, ++n);
    return true;
}

void Console::queueLine(const std::string& line, const std::string& source, int lineNo) { queue_.push_back({line, source, lineNo}); }

void Console::say(const std::string& s) {
    printed_.push_back(s);
    if (output) output(s);
}

void Console::fail(int code, const std::string& message) {
    if (code > status_) status_ = code;
    say(message);
    log::error("{}", message);
    if (stopOnFailure) {
        queue_.clear();
        framesOwed_ = 0;
    }
}

void Console::pump() {
    while (framesOwed_ == 0 && !queue_.empty()) {
        Line line = queue_.front();
        queue_.pop_front();
        std::string text = trim(line.text);
        if (text.empty() || text[0] == '#') continue;
        current_ = line;
        std::string error;
        if (!execute(line, error)) {
            fail(2, line.source + ":" + std::to_string(line.number) + ": " + error);
        }
    }
}

bool Console::execute(const Line& line, std::string& error) {
    auto [cmd, args] = splitFirstWord(line.text);
    if (cmd == "expect") return expectCmd(args, error, line);
    auto it = commands_.find(cmd);
    if (it == commands_.end()) {
        error = "unknown command \"" + cmd + "\"";
        return false;
    }
    return it->second(*this, args, error);
}

bool Console::callCmd(const std::string& a, std::string& err) {
    size_t colon = a.find(':');
    if (colon == std::string::npos) return err = "call needs PATH:Component.Operation [ARG]", false;
    size_t sp = a.find(' ', colon);
    std::string target = a.substr(0, sp);
    std::string argText = sp == std::string::npos ? std::string() : trim(a.substr(sp));
    std::string path = target.substr(0, colon);
    std::string rest = target.substr(colon + 1);
    size_t dot = rest.find('.');
    if (dot == std::string::npos) return err = "call needs PATH:Component.Operation", false;
    std::string compName = rest.substr(0, dot), opName = rest.substr(dot + 1);
    Object* o = resolveObject(path, err);
    if (!o) return false;
    Component* c = o->getComponent(compName);
    if (!c) return err = "\"" + path + "\" has no component " + compName, false;
    const OpInfo* op = c->typeInfo().op(opName);
    if (!op) return err = compName + " has no operation " + opName, false;
    Value arg;
    if (!argText.empty()) {
        Json v = parseLiteral(argText);
        if (v.is_boolean()) arg = v.get<bool>();
        else if (v.is_number_integer()) arg = v.get<int>();
        else if (v.is_number()) arg = v.get<float>();
        else if (v.is_string()) arg = v.get<std::string>();
        else return err = "an operation takes one bool, int, float or string", false;
    }
    Value converted;
    if (!convertArg(op->param, arg, converted)) return err = opName + " cannot take " + argText, false;
    op->call(c->typeInfo().self(c), converted);
    return true;
}

bool Console::expectCmd(const std::string& a, std::string& err, const Line& line) {
    static const char* ops[] = {" == ", " != ", " ~= ", " <= ", " >= ", " < ", " > "};
    size_t at = std::string::npos;
    std::string op;
    for (const char* o : ops) {
        size_t p = a.find(o);
        if (p != std::string::npos && p < at) at = p, op = trim(o);
    }
    if (at == std::string::npos) return err = "expect needs EXPR OP VALUE with OP one of == != < <= > >= ~=", false;
    std::string expr = trim(a.substr(0, at));
    std::string valueText = trim(a.substr(at + op.size() + 2));
    Json actual;
    if (!evaluate(expr, actual, err)) return false;
    Json want = parseLiteral(valueText);
    bool ok = false;
    auto num = [](const Json& j, double& d) {
        if (j.is_number()) return d = j.get<double>(), true;
        if (j.is_boolean()) return d = j.get<bool>() ? 1 : 0, true;
        return false;
    };
    double x, y;
    if (op == "~=") {
        if (actual.is_array() && want.is_array() && actual.size() == want.size()) {
            ok = true;
            for (size_t i = 0; i < actual.size(); ++i) ok &= num(actual[i], x) && num(want[i], y) && std::abs(x - y) <= 0.001;
        } else {
            ok = num(actual, x) && num(want, y) && std::abs(x - y) <= 0.001;
        }
    } else if (op == "==" || op == "!=") {
        bool eq;
        if (actual.is_number() && want.is_number()) {
            // A float field equals the literal it was set from.
            eq = actual.is_number_float() || want.is_number_float() ? static_cast<float>(actual.get<double>()) == static_cast<float>(want.get<double>())
                                                                   : actual.get<long long>() == want.get<long long>();
        } else if (actual.is_array() && want.is_array() && actual.size() == want.size()) {
            eq = true;
            for (size_t i = 0; i < actual.size(); ++i)
                eq &= num(actual[i], x) && num(want[i], y) ? static_cast<float>(x) == static_cast<float>(y) : actual[i] == want[i];
        } else {
            eq = actual == want;
        }
        ok = op == "==" ? eq : !eq;
    } else {
        if (!num(actual, x) || !num(want, y)) return err = expr + " is " + show(actual) + ", which cannot be compared with " + op, false;
        ok = op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
    }
    if (!ok) {
        fail(1, line.source + ":" + std::to_string(line.number) + ": expected " + expr + " " + op + " " + valueText + " but was " + show(actual));
    }
    return true;
}

Json Console::parseLiteral(const std::string& text) {
    std::string t = trim(text);
    if (t.empty()) return "";
    try {
        return Json::parse(t);
    } catch (...) {
        return t;  // a bare word
    }
}

std::string Console::show(const Json& v) {
    if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
    if (v.is_number_float()) {
        std::ostringstream s;
        s << v.get<double>();
        return s.str();
    }
    if (v.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + show(v[i]);
        return out + "]";
    }
    return v.dump();
}

Object* Console::resolveObject(const std::string& pathIn, std::string& error) {
    std::string path = trim(pathIn);
    Object* o = nullptr;
    if (!path.empty() && path[0] == '@') {
        std::string type = path.substr(1);
        if (!TypeRegistry::find(type)) {
            error = "unknown component \"" + type + "\"";
            return nullptr;
        }
        o = findWithComponent(world_.roots(), type);
        if (!o) error = "no object carries " + type;
        return o;
    }
    o = world_.findPath(path);
    if (!o) error = "no object at \"" + path + "\"";
    return o;
}

namespace {

// Splits ".a.b[2].c" into steps: "a", "b", "[2]", "c".
std::vector<std::string> steps(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (c == '[') {
            if (!cur.empty()) out.push_back(cur);
            cur = "[";
        } else if (c == ']') {
            cur += ']';
            out.push_back(cur);
            cur.clear();
        } else if (c == ':') {
            if (!cur.empty()) out.push_back(cur);
            cur = ":";
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool walk(Console& console, const std::string& expr, Cursor& cur, std::string& err) {
    // Object part: up to the first ':' (or '@Type' up to '.'/':'), else up to the last '.'.
    std::string objPath, rest;
    if (!expr.empty() && expr[0] == '@') {
        size_t end = expr.find_first_of(".:");
        objPath = expr.substr(0, end);
        rest = end == std::string::npos ? std::string() : expr.substr(end);
    } else {
        size_t colon = expr.find(':');
        if (colon != std::string::npos) {
            objPath = expr.substr(0, colon);
            rest = expr.substr(colon);
        } else {
            // The object is the shortest prefix before a '.' that names one (member chains such as
            // Hero.position.z follow it); without such a prefix, everything before the last '.'.
            size_t dot = expr.rfind('.');
            for (size_t at = expr.find('.'); at != std::string::npos; at = expr.find('.', at + 1)) {
                if (console.world().findPath(expr.substr(0, at))) {
                    dot = at;
                    break;
                }
            }
            if (dot == std::string::npos) {
                objPath = expr;
            } else {
                objPath = expr.substr(0, dot);
                rest = expr.substr(dot);
            }
        }
    }
    cur.object = console.resolveObject(objPath, err);
    if (!cur.object) return false;
    auto st = steps(rest);
    for (size_t i = 0; i < st.size(); ++i) {
        const std::string& s = st[i];
        if (cur.hasPlain) {
            // A vector's components: PATH.position.z
            int axis = s == "x" ? 0 : s == "y" ? 1 : s == "z" ? 2 : -1;
            if (axis >= 0 && cur.plain.is_array() && cur.plain.size() == 3) {
                cur.plain = Json(cur.plain[axis]);
                continue;
            }
            return err = "cannot read \"" + s + "\" of a plain value", false;
        }
        if (cur.type) {
            // Following a reference moves on to its object or component.
            if (cur.type->kind == Kind::ObjectRef || cur.type->kind == Kind::ComponentRef) {
                Referable* r = HandleTable::instance().get(*cur.type->handleOf(cur.storage));
                if (!r) return err = "the reference before \"" + s + "\" is empty", false;
                if (cur.type->kind == Kind::ObjectRef) {
                    cur = {};
                    cur.object = static_cast<Object*>(r);
                } else {
                    auto* c = static_cast<Component*>(r);
                    cur = {};
                    cur.object = &c->object();
                    cur.component = c;
                }
            } else if (s[0] == '[') {
                if (cur.type->kind != Kind::Array) return err = "\"" + s + "\" indexes something that is not an array", false;
                size_t idx = std::strtoul(s.c_str() + 1, nullptr, 10);
                if (idx >= cur.type->size(cur.storage)) return err = "index " + std::to_string(idx) + " is past the end (" + std::to_string(cur.type->size(cur.storage)) + " entries)", false;
                cur.storage = cur.type->at(cur.storage, idx);
                cur.type = cur.type->element;
                continue;
            } else if ((cur.type->kind == Kind::Vec2 || cur.type->kind == Kind::Vec3 || cur.type->kind == Kind::Vec4 ||
                        cur.type->kind == Kind::Color) &&
                       s.size() == 1 && std::string("xyzwrgba").find(s[0]) != std::string::npos) {
                // A vector's or colour's component: field.y, tint.a
                Json v = writeJson(*cur.type, cur.storage);
                size_t axis = std::string(cur.type->kind == Kind::Color ? "rgba" : "xyzw").find(s[0]);
                if (axis == std::string::npos || axis >= v.size()) return err = "no component \"" + s + "\" here", false;
                cur.plain = Json(v[axis]);
                cur.hasPlain = true;
                cur.type = nullptr;
                continue;
            } else if (s == "Count" || s == "Length" || s == "count" || s == "length") {
                if (cur.type->kind != Kind::Array) return err = "only arrays have a " + s, false;
                cur.plain = cur.type->size(cur.storage);
                cur.hasPlain = true;
                cur.type = nullptr;
                continue;
            } else {
                if (cur.type->kind != Kind::Record) return err = "\"" + s + "\" is not a member of this value", false;
                const FieldInfo* f = cur.type->field(s);
                if (!f) return err = "no member \"" + s + "\"", false;
                cur.storage = f->addr(cur.storage);
                cur.type = f->type;
                continue;
            }
        }
        if (s[0] == ':') {
            std::string type = s.substr(1);
            if (!TypeRegistry::find(type)) return err = "unknown component \"" + type + "\"", false;
            Component* c = cur.object->getComponent(type);
            if (!c) return err = "\"" + cur.object->path() + "\" has no " + type, false;
            cur.component = c;
            continue;
        }
        if (cur.component) {
            if (s == "enabled") {
                cur.plain = cur.component->enabled();
                cur.hasPlain = true;
                continue;
            }
            const TypeInfo& t = cur.component->typeInfo();
            const FieldInfo* f = t.field(s);
            if (!f) {
                // A component reference's own object members read through.
                if (isObjectMember(s)) {
                    cur.component = nullptr;
                    --i;
                    continue;
                }
                return err = t.name + " has no field \"" + s + "\"", false;
            }
            cur.storage = t.fieldAddr(cur.component, *f);
            cur.type = f->type;
            cur.component = nullptr;
            continue;
        }
        Object* o = cur.object;
        if (s == "active") cur.plain = o->activeInHierarchy();
        else if (s == "activeSelf") cur.plain = o->activeSelf();
        else if (s == "position") cur.plain = vec3Json(o->position());
        else if (s == "localPosition") cur.plain = vec3Json(o->localPosition());
        else if (s == "rotation") cur.plain = vec3Json(o->eulerAngles());
        else if (s == "localRotation") cur.plain = vec3Json(o->localEulerAngles());
        else if (s == "scale") cur.plain = vec3Json(o->localScale());
        else if (s == "name") cur.plain = o->name();
        else if (s == "tag") cur.plain = o->tag();
        else if (s == "layer") cur.plain = o->layer();
        else if (s == "childCount") cur.plain = o->childCount();
        else return err = "objects have no member \"" + s + "\" (try :Component.field)", false;
        cur.hasPlain = true;
    }
    return true;
}

}  // namespace

bool Console::evaluate(const std::string& exprIn, Json& out, std::string& error) {
    std::string expr = trim(exprIn);
    if (expr == "time.scale") return out = world_.time().timeScale(), true;
    if (expr == "time.time") return out = world_.time().time(), true;
    if (expr == "time.real") return out = world_.time().realtimeSinceStartup(), true;
    if (expr == "time.frame") return out = world_.time().frameCount(), true;
    if (expr == "scene.name") return out = world_.scenes().currentName(), true;
    if (expr.rfind("count ", 0) == 0) return out = world_.findAllWithTag(trim(expr.substr(6))).size(), true;
    if (expr.rfind("log.contains ", 0) == 0) {
        Json t = parseLiteral(expr.substr(13));
        if (!t.is_string()) return error = "log.contains needs a \"quoted text\"", false;
        out = log::tailContains(t.get<std::string>());
        return true;
    }
    for (auto& [prefix, fn] : expressions_)
        if (expr.rfind(prefix, 0) == 0) return fn(*this, expr.substr(prefix.size()), out, error);
    Cursor cur;
    if (!walk(*this, expr, cur, error)) return false;
    if (cur.hasPlain) out = cur.plain;
    else if (cur.type) out = writeJson(*cur.type, cur.storage);
    else if (cur.component) out = cur.component->object().path() + ":" + cur.component->typeName();
    else out = cur.object->path();
    return true;
}

bool Console::assign(const std::string& target, const std::string& valueText, std::string& error) {
    Json v = parseLiteral(valueText);
    // Object members first.
    size_t dot = target.rfind('.');
    if (target.find(':') == std::string::npos && dot != std::string::npos) {
        std::string member = target.substr(dot + 1);
        Object* o = resolveObject(target.substr(0, dot), error);
        if (!o) return false;
        auto vec = [&](Vec3& out) {
            if (!v.is_array() || v.size() != 3) return error = "expected [x, y, z]", false;
            for (int i = 0; i < 3; ++i) {
                if (!v[i].is_number()) return error = "expected [x, y, z]", false;
                out[i] = v[i].get<float>();
            }
            return true;
        };
        Vec3 p;
        if (member == "active" || member == "activeSelf") {
            if (!v.is_boolean()) return error = "expected true or false", false;
            o->setActive(v.get<bool>());
        } else if (member == "position") {
            if (!vec(p)) return false;
            o->setPosition(p);
        } else if (member == "localPosition") {
            if (!vec(p)) return false;
            o->setLocalPosition(p);
        } else if (member == "rotation") {
            if (!vec(p)) return false;
            o->setEulerAngles(p);
        } else if (member == "scale") {
            if (!vec(p)) return false;
            o->setLocalScale(p);
        } else if (member == "name" && v.is_string()) {
            o->setName(v.get<std::string>());
        } else if (member == "tag" && v.is_string()) {
            o->setTag(v.get<std::string>());
        } else if (member == "layer" && v.is_number_integer()) {
            o->setLayer(v.get<int>());
        } else {
            return error = "cannot set \"" + member + "\" to " + valueText, false;
        }
        return true;
    }
    // Component.enabled
    if (target.size() > 8 && target.compare(target.size() - 8, 8, ".enabled") == 0) {
        Cursor cur;
        if (walk(*this, target.substr(0, target.size() - 8), cur, error) && cur.component && !cur.type) {
            if (!v.is_boolean()) return error = "expected true or false", false;
            cur.component->setEnabled(v.get<bool>());
            return true;
        }
        error.clear();
    }
    Cursor cur;
    if (!walk(*this, target, cur, error)) return false;
    if (!cur.type || cur.hasPlain) return error = "\"" + target + "\" is not a field", false;
    if (v.is_string() && cur.type->kind != Kind::String && cur.type->kind != Kind::Enum && cur.type->kind != Kind::Asset &&
        cur.type->kind != Kind::ObjectRef && cur.type->kind != Kind::ComponentRef && cur.type->kind != Kind::Color)
        return error = "\"" + valueText + "\" is not a value for " + target, false;
    ErrorList errs;
    LiveContext ctx(*this);
    ctx.file = "set";
    ctx.errors = &errs;
    if (!readJson(*cur.type, cur.storage, v, ctx, target) || !errs.empty()) {
        error = errs.empty() ? "cannot set " + target : errs.items().front();
        return false;
    }
    return true;
}

}  // namespace engine
