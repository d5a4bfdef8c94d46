/*
 * Parses textual paths such as `Lamp:Light.color.r`, walks them over live objects, and reads or
 * writes what they end at. Parsing splits off the object's name and turns the rest into steps; the
 * caller finds the object, and the walk applies the steps one by one to a cursor, following
 * references on the way. The resulting target holds raw pointers into the object, so it should be
 * used at once, before anything can destroy the object or resize an array on the path.
 */
#include "engine/core/FieldPath.h"

#include "engine/core/Object.h"
#include "engine/core/ObjectMembers.h"
#include "engine/core/TypeRegistry.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// The first ".member" in text that names an object member and is followed by one of `after` (or the end).
size_t findMember(std::string_view text, std::string_view after) {
    // Object names may contain dots, so a dot ends the name only when a known member follows. In
    // `Lamp.v2.tag`, with tag a member and v2 not, the search passes the first dot and returns the
    // second.
    for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
        size_t end = text.find_first_of(".[: \t", dot + 1);
        std::string_view name = text.substr(dot + 1, end == std::string_view::npos ? std::string_view::npos : end - dot - 1);
        if (!objectMember(name)) continue;
        if (end == std::string_view::npos || after.find(text[end]) != std::string_view::npos) return dot;
    }
    return std::string_view::npos;
}

size_t objectEnd(std::string_view text, std::string_view afterMember) {
    // A component type stands in for the name here, so the first dot or colon ends it without a
    // member check.
    if (!text.empty() && text[0] == '@') return text.find_first_of(".:");
    // npos is the largest size_t, so min picks whichever end was found, or the earlier of the two,
    // and stays npos when there is none.
    return std::min(text.find(':'), findMember(text, afterMember));
}

// The letters that name a value's components, or empty when it has none.
std::string_view partLetters(const TypeDesc& t) {
    switch (t.kind) {
        case Kind::Vec2: return "xy";
        case Kind::Vec3:
        case Kind::Quat: return "xyz";  // a rotation's parts are its Euler angles
        case Kind::Vec4: return "xyzw";
        case Kind::Color: return "rgba";
        default: return {};
    }
}

// -1 when `name` is no component of the value; sets err when it looks like one that is missing.
int partIndex(const TypeDesc& t, const std::string& name, std::string& err) {
    std::string_view letters = partLetters(t);
    // Returning without an error lets the caller try the name as a length or a record field, so a
    // record may have a field called x.
    if (letters.empty() || name.size() != 1) return -1;
    // `y` on a Vec3 gives 1. `w` on a Vec3 gives -1 with an error, since it is a component letter
    // that this value lacks.
    size_t at = letters.find(name[0]);
    if (at == std::string_view::npos) {
        if (std::string_view("xyzwrgba").find(name[0]) != std::string_view::npos) err = "no component \"" + name + "\" here";
        return -1;
    }
    return static_cast<int>(at);
}

std::string stepText(const PathStep& s) {
    switch (s.kind) {
        case PathStep::Kind::Index: return "[" + std::to_string(s.index) + "]";
        case PathStep::Kind::Component: return ":" + s.name;
        default: return s.name;
    }
}

bool isLength(const std::string& s) { return s == "Count" || s == "Length" || s == "count" || s == "length"; }

}  // namespace

bool parseFieldPath(std::string_view text, FieldPath& out, std::string& error) {
    out = {};
    if (text.empty()) return error = "empty path", false;
    size_t end = objectEnd(text, ".[");
    // With no colon and no known member, the last dot is taken as the split. `Lamp.colour` then
    // fails below as an unknown member, not as an object that cannot be found.
    if (end == std::string_view::npos && text[0] != '@') end = text.rfind('.');
    out.object = std::string(text.substr(0, end));
    size_t i = end == std::string_view::npos ? text.size() : end;
    while (i < text.size()) {
        char c = text[i];
        if (c == '[') {
            size_t close = text.find(']', i);
            if (close == std::string_view::npos) return error = "missing ']' in \"" + std::string(text) + "\"", false;
            std::string digits(text.substr(i + 1, close - i - 1));
            // Nine digits at most keep the index below 1000000000, so stoul can neither throw nor
            // overflow. The digit check also refuses signs and blanks.
            bool ok = !digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos;
            if (!ok) return error = "bad index \"[" + digits + "]\": expected a whole number from 0", false;
            out.steps.push_back({PathStep::Kind::Index, {}, std::stoul(digits)});
            i = close + 1;
            continue;
        }
        // text[i] is the separator that opens this step; the name runs up to the next separator or
        // the end.
        size_t next = text.find_first_of(".[:", i + 1);
        std::string name(text.substr(i + 1, next == std::string_view::npos ? std::string_view::npos : next - i - 1));
        if (c == ':') {
            if (name.empty()) return error = "expected a component name after ':' in \"" + std::string(text) + "\"", false;
            if (!TypeRegistry::find(name)) return error = "unknown component \"" + name + "\"", false;
            out.steps.push_back({PathStep::Kind::Component, name, 0});
        } else if (c == '.') {
            if (name.empty()) return error = "a name is missing after '.' in \"" + std::string(text) + "\"", false;
            out.steps.push_back({PathStep::Kind::Name, name, 0});
        } else {
            // Reached when something other than a separator follows a closing bracket, as in
            // `[0]x`.
            return error = "unexpected '" + std::string(1, c) + "' in \"" + std::string(text) + "\"", false;
        }
        i = next == std::string_view::npos ? text.size() : next;
    }
    // Only a first name can be checked without the object; what later names mean depends on the
    // values the walk meets.
    if (!out.steps.empty() && out.steps[0].kind == PathStep::Kind::Name && !objectMember(out.steps[0].name))
        return error = "objects have no member \"" + out.steps[0].name + "\" (try :Component.field)", false;
    return true;
}

// Finds the blank between a path and its value. Blanks before the object's end belong to its name,
// and the first one after it ends the path. The result is npos when there is no such end or
// nothing follows the path.
size_t fieldPathEnd(std::string_view line) {
    size_t end = objectEnd(line, ".[ \t");
    if (end == std::string_view::npos) return end;
    return line.find_first_of(" \t", end);
}

// The cursor stands on an object, a component, a member or a stored value, and each step moves it
// on. out is written only when all steps succeed.
bool walkFieldPath(const FieldPath& path, Object& object, FieldTarget& out, std::string& error) {
    error.clear();
    FieldTarget cur;
    cur.object = &object;
    for (const PathStep& s : path.steps) {
        const std::string text = stepText(s);
        // A single component, a length and an enabled flag are end points, so no step may follow
        // them.
        if (cur.part >= 0 || cur.count || cur.enabled) return error = "cannot read \"" + text + "\" of a plain value", false;
        // Object members are reached through get and set and have no storage to step into; only a
        // component letter can follow.
        if (cur.member) {
            int part = s.kind == PathStep::Kind::Name ? partIndex(*cur.member->type, s.name, error) : -1;
            if (part < 0) {
                if (error.empty()) error = "cannot read \"" + text + "\" of a plain value";
                return false;
            }
            cur.part = part;
            continue;
        }
        if (cur.type) {
            const TypeDesc& t = *cur.type;
            if (t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef) {
                // A reference leads on to its object or component; the step applies there.
                Referable* r = HandleTable::instance().get(*t.handleOf(cur.storage));
                // A reference that is unset or whose target is gone yields no object, and the walk
                // stops before using it.
                if (!r) return error = "the reference before \"" + text + "\" is empty", false;
                // t refers to the type description and not to the cursor, so it stays valid after
                // this reset. Control then falls through to the code below, which applies the same
                // step to the referenced object or component.
                cur = {};
                if (t.kind == Kind::ObjectRef) {
                    cur.object = static_cast<Object*>(r);
                } else {
                    cur.component = static_cast<Component*>(r);
                    cur.object = &cur.component->object();
                }
            } else if (s.kind == PathStep::Kind::Index) {
                if (t.kind != Kind::Array) return error = "\"" + text + "\" indexes something that is not an array", false;
                size_t n = t.size(cur.storage);
                // The length is checked against the live array on each walk, before an entry's
                // address is taken: with 3 entries, index 3 is refused.
                if (s.index >= n) return error = "index " + std::to_string(s.index) + " is past the end (" + std::to_string(n) + " entries)", false;
                cur.storage = t.at(cur.storage, s.index);
                cur.type = t.element;
                continue;
            } else if (s.kind == PathStep::Kind::Component) {
                return error = "\"" + text + "\" follows a value that is no reference", false;
            } else if (int part = partIndex(t, s.name, error); part >= 0) {
                cur.part = part;
                continue;
            } else if (!error.empty()) {
                return false;
            } else if (isLength(s.name)) {
                if (t.kind != Kind::Array) return error = "only arrays have a " + s.name, false;
                cur.count = true;
                continue;
            } else {
                if (t.kind != Kind::Record) return error = "\"" + s.name + "\" is not a member of this value", false;
                const FieldInfo* f = t.field(s.name);
                if (!f) return error = "no member \"" + s.name + "\"", false;
                // The field's address is worked out from its enclosing record, so nested records
                // resolve one level at a time.
                cur.storage = f->addr(cur.storage);
                cur.type = f->type;
                continue;
            }
        }
        if (s.kind == PathStep::Kind::Component) {
            // Looked up on the object even if the cursor already stands on a component, so a
            // second component step moves to another one on the same object.
            Component* c = cur.object->getComponent(s.name);
            if (!c) return error = "\"" + cur.object->path() + "\" has no " + s.name, false;
            cur.component = c;
            continue;
        }
        if (s.kind == PathStep::Kind::Index) return error = "\"" + text + "\" indexes something that is not an array", false;
        if (cur.component) {
            // Tested ahead of the type's fields because the flag belongs to the Component base and
            // has to be changed through setEnabled.
            if (s.name == "enabled") {
                cur.enabled = true;
                continue;
            }
            const TypeInfo& t = cur.component->typeInfo();
            if (const FieldInfo* f = t.field(s.name)) {
                cur.storage = t.fieldAddr(cur.component, *f);
                cur.type = f->type;
                cur.component = nullptr;
                continue;
            }
            // The object's own members read through its components (and references to them).
            if (!objectMember(s.name)) return error = t.name + " has no field \"" + s.name + "\"", false;
            cur.component = nullptr;
        }
        cur.member = objectMember(s.name);
        if (!cur.member) return error = "objects have no member \"" + s.name + "\" (try :Component.field)", false;
    }
    out = cur;
    return true;
}

Json readTarget(const FieldTarget& t) {
    // The flag and the length come first because their targets still carry the component or the
    // array's type; tested later, the whole array would be returned in place of its length.
    if (t.enabled) return t.component->enabled();
    if (t.count) return t.type->size(t.storage);
    Json v;
    if (t.member) v = t.member->get(*t.object);
    else if (t.type) v = writeJson(*t.type, t.storage);
    else if (t.component) return t.object->path() + ":" + t.component->typeName();
    else return t.object->path();
    // The value is read whole and the entry picked from it: part 1 of [1, 2, 3] is 2.
    if (t.part >= 0) return v.at(static_cast<size_t>(t.part));
    return v;
}

bool writeTarget(const FieldTarget& t, const Json& value, ReadContext& ctx, const std::string& jsonPath) {
    if (t.enabled) {
        if (!value.is_boolean()) return ctx.error(jsonPath, "expected true or false"), false;
        // Goes through the setter, which tells the world when the component starts or stops being
        // live.
        t.component->setEnabled(value.get<bool>());
        return true;
    }
    if (t.count) return ctx.error(jsonPath, "an array's length follows its entries: set the array instead"), false;
    if (t.member && !t.member->set) return ctx.error(jsonPath, t.member->name + " is read-only"), false;
    if (!t.member && !t.type)
        return ctx.error(jsonPath, t.component ? "names a component, not one of its fields" : "names an object, not one of its members"), false;
    if (t.part < 0) return t.member ? t.member->set(*t.object, value, ctx, jsonPath) : readJson(*t.type, t.storage, value, ctx, jsonPath);
    // One component: the rest of the value stays as it is.
    if (!value.is_number()) return ctx.error(jsonPath, "expected a number"), false;
    // Reads the whole value, replaces one entry and writes it back: setting y to 5 turns [1, 2, 3]
    // into [1, 5, 3]. With part at -1 the nested call takes the whole-value path above and
    // recurses no further. Members thus still go through their setter.
    FieldTarget all = t;
    all.part = -1;
    Json whole = readTarget(all);
    whole.at(static_cast<size_t>(t.part)) = value;
    return writeTarget(all, whole, ctx, jsonPath);
}

// The type a written value must have, or null for a length and for a path that ends at an object
// or component. The part is tested first because its target also carries the type of the whole
// value.
const TypeDesc* targetType(const FieldTarget& t) {
    if (t.part >= 0) return &typeOf<float>();
    if (t.enabled) return &typeOf<bool>();
    if (t.count) return nullptr;
    if (t.member) return t.member->type;
    return t.type;
}

}  // namespace engine
