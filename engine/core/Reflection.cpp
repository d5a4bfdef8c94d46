/*
 * Moves values between typed storage and JSON, guided at run time by a TypeDesc. readJson and
 * writeJson switch on the kind and recurse through arrays and records down to single values; a
 * refused value is reported to the ReadContext with its path, and its siblings are still read.
 * forEachRef walks the same shapes to reach handles, and convertArg fits a message argument to an
 * operation's parameter. The lookups at the end find fields, operations and registered types by
 * name.
 */
#include "engine/core/Reflection.h"

#include "engine/core/JsonReader.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

namespace engine {

// Strings come out in quotes, so the text "5" can be told from the number 5 in a log line. Floats
// go through a stream because std::to_string would print 0.5 as 0.500000.
std::string valueToString(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            std::ostringstream s;
            s << f;
            return s.str();
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(V{}, v);
}

void ReadContext::error(const std::string& jsonPath, const std::string& message) const {
    // Without an error list the message is dropped, and the caller learns of the failure only from
    // the false that readJson returns.
    if (errors) errors->add(file, jsonPath, message);
}

// Reads text written like the body of a C++ enum and numbers it the same way: "A, B = 4, C" gives
// A 0, B 4 and C 5.
EnumEntries parseEnumEntries(const char* text) {
    EnumEntries out;
    std::string s(text);
    std::stringstream ss(s);
    std::string item;
    int next = 0;
    while (std::getline(ss, item, ',')) {
        auto trim = [](std::string t) {
            size_t a = t.find_first_not_of(" \t\n");
            size_t b = t.find_last_not_of(" \t\n");
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        std::string name = trim(item);
        // Skips blank items, so a trailing comma adds no entry and uses up no number.
        if (name.empty()) continue;
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            // Base 0 lets the prefix choose, so 0x10 is 16 and 010 is 8. The text after '=' must
            // start with a number, as std::stoi throws otherwise.
            next = std::stoi(trim(name.substr(eq + 1)), nullptr, 0);
            name = trim(name.substr(0, eq));
        }
        out.push_back({name, next++});
    }
    return out;
}

const FieldInfo* TypeDesc::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

namespace {

std::string typeWord(const Json& v) { return JsonReader::typeWord(v); }

// A double past float's range would turn into infinity (or worse) in the field.
bool tooLargeForFloat(const Json& v, ReadContext& ctx, const std::string& path) {
    if (std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()) return false;
    ctx.error(path, "the number " + v.dump() + " is too large");
    return true;
}

// out needs room for maxN floats. Slots the JSON does not supply keep what the caller put there,
// which is how a three-number colour gets its alpha of 1. A failure halfway leaves earlier slots
// overwritten, so callers pass a scratch array and copy it only on success.
bool readFloats(const Json& v, float* out, size_t minN, size_t maxN, ReadContext& ctx, const std::string& path, const char* what) {
    if (!v.is_array() || v.size() < minN || v.size() > maxN) {
        ctx.error(path, std::string("expected ") + what + ", got " + typeWord(v));
        return false;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) {
            ctx.error(path + "/" + std::to_string(i), "expected a number, got " + typeWord(v[i]));
            return false;
        }
        if (tooLargeForFloat(v[i], ctx, path + "/" + std::to_string(i))) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters because std::tolower is undefined for a negative char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// storage must point to a live value of the type that t describes. False means something was
// refused: a bad number, string, vector, colour or enum leaves its old value in place, but an
// array or record may by then be partly written.
bool readJson(const TypeDesc& t, void* storage, const Json& v, ReadContext& ctx, const std::string& path) {
    switch (t.kind) {
        case Kind::Bool:
            // The comma operator reports the error and then yields false as the result; the same
            // form is used throughout.
            if (!v.is_boolean()) return ctx.error(path, "expected true or false, got " + typeWord(v)), false;
            *static_cast<bool*>(storage) = v.get<bool>();
            return true;
        case Kind::Int: {
            if (v.is_number_integer()) {
                // Read as 64 bits first, so 3000000000 is seen to be out of range and not cut down
                // to some other int.
                auto n = v.get<long long>();
                if (n < INT32_MIN || n > INT32_MAX) return ctx.error(path, "integer out of range"), false;
                *static_cast<int*>(storage) = static_cast<int>(n);
                return true;
            }
            // A whole number written as a float is accepted: 3.0 gives 3, while 2.5 falls through
            // to the error. The range is tested before the cast, because converting a double that
            // int cannot hold is undefined.
            if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) <= INT32_MAX) {
                *static_cast<int*>(storage) = static_cast<int>(v.get<double>());
                return true;
            }
            return ctx.error(path, "expected an integer, got " + typeWord(v)), false;
        }
        case Kind::Float:
            // The kind is tested first because tooLargeForFloat reads v as a double, which throws
            // for a string or an array.
            if (!v.is_number()) return ctx.error(path, "expected a number, got " + typeWord(v)), false;
            if (tooLargeForFloat(v, ctx, path)) return false;
            *static_cast<float*>(storage) = v.get<float>();
            return true;
        case Kind::String:
            if (!v.is_string()) return ctx.error(path, "expected a string, got " + typeWord(v)), false;
            *static_cast<std::string*>(storage) = v.get<std::string>();
            return true;
        case Kind::Vec2: {
            float f[2] = {0, 0};
            if (!readFloats(v, f, 2, 2, ctx, path, "[x, y]")) return false;
            *static_cast<Vec2*>(storage) = {f[0], f[1]};
            return true;
        }
        case Kind::Vec3: {
            float f[3] = {0, 0, 0};
            if (!readFloats(v, f, 3, 3, ctx, path, "[x, y, z]")) return false;
            *static_cast<Vec3*>(storage) = {f[0], f[1], f[2]};
            return true;
        }
        case Kind::Vec4: {
            float f[4] = {0, 0, 0, 0};
            if (!readFloats(v, f, 4, 4, ctx, path, "[x, y, z, w]")) return false;
            *static_cast<Vec4*>(storage) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case Kind::Color: {
            Color c;
            if (v.is_string()) {
                std::string s = v.get<std::string>();
                if (!s.empty() && s[0] == '#') s.erase(0, 1);
                if (s.size() != 6 && s.size() != 8) return ctx.error(path, "expected a colour \"#rrggbb\" or \"#rrggbbaa\""), false;
                // Six digits fill only the first three channels, so alpha stays at 1, fully
                // opaque.
                float ch[4] = {1, 1, 1, 1};
                for (size_t i = 0; i < s.size() / 2; ++i) {
                    int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
                    if (hi < 0 || lo < 0) return ctx.error(path, "bad hex digit in colour"), false;
                    // Two digits make one byte, scaled to 0..1. "#ff8000" gives 255/255 = 1, then
                    // 8 * 16 + 0 = 128 and 128/255, about 0.502, then 0.
                    ch[i] = (hi * 16 + lo) / 255.0f;
                }
                c = {ch[0], ch[1], ch[2], ch[3]};
            } else {
                float f[4] = {1, 1, 1, 1};
                if (!readFloats(v, f, 3, 4, ctx, path, "a colour [r, g, b] or [r, g, b, a]")) return false;
                c = {f[0], f[1], f[2], f[3]};
            }
            *static_cast<Color*>(storage) = c;
            return true;
        }
        case Kind::Quat: {
            float f[4] = {0, 0, 0, 1};
            // The length picks the form: four numbers are a quaternion, and everything else must
            // pass as three Euler angles.
            if (v.is_array() && v.size() == 4) {
                // The JSON order is x, y, z, w but the Quat constructor takes w first, hence f[3]
                // in front. Normalizing makes up for numbers that were rounded when written down.
                if (!readFloats(v, f, 4, 4, ctx, path, "[x, y, z, w]")) return false;
                *static_cast<Quat*>(storage) = glm::normalize(Quat(f[3], f[0], f[1], f[2]));
                return true;
            }
            if (!readFloats(v, f, 3, 3, ctx, path, "Euler angles [x, y, z] in degrees")) return false;
            *static_cast<Quat*>(storage) = fromEuler({f[0], f[1], f[2]});
            return true;
        }
        case Kind::Enum: {
            if (v.is_string()) {
                // Names must match exactly, including case. The value goes in through setEnum
                // because the enum's real type is not known here.
                for (const auto& [name, value] : *t.enumEntries)
                    if (name == v.get<std::string>()) {
                        t.setEnum(storage, value);
                        return true;
                    }
                std::string names;
                for (const auto& e : *t.enumEntries) names += (names.empty() ? "" : ", ") + e.first;
                return ctx.error(path, "unknown value \"" + v.get<std::string>() + "\" (one of: " + names + ")"), false;
            }
            // A number is taken only if some entry has it, so a value outside the enum cannot get
            // in this way.
            if (v.is_number_integer()) {
                int n = v.get<int>();
                for (const auto& e : *t.enumEntries)
                    if (e.second == n) {
                        t.setEnum(storage, n);
                        return true;
                    }
                return ctx.error(path, "no value numbered " + std::to_string(n)), false;
            }
            return ctx.error(path, "expected a name, got " + typeWord(v)), false;
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef:
            // Null is a valid value and clears the reference.
            if (v.is_null()) {
                *t.handleOf(storage) = {};
                return true;
            }
            if (!v.is_string() && !v.is_object())
                return ctx.error(path, "expected a path to an object, {\"prefab\": NAME} or null, got " + typeWord(v)), false;
            // The context gets the address of the handle and does the lookup. The true returned
            // here says only that the JSON had the right form, not that the object was found.
            ctx.objectRef(t.handleOf(storage), v, path, t);
            return true;
        case Kind::Asset: {
            // Null sets the empty asset name; it always counts as success, so err is not looked
            // at.
            if (v.is_null()) {
                std::string err;
                t.setAsset(storage, "", err);
                return true;
            }
            if (!v.is_string()) return ctx.error(path, "expected an asset name, got " + typeWord(v)), false;
            std::string err;
            if (!t.setAsset(storage, v.get<std::string>(), err)) return ctx.error(path, err), false;
            return true;
        }
        case Kind::Array: {
            if (!v.is_array()) return ctx.error(path, "expected an array, got " + typeWord(v)), false;
            // Resized once before the loop, so elements are not moved while they are being filled.
            // The array ends up as long as the JSON one, whatever it held before.
            t.resize(storage, v.size());
            bool ok = true;
            // &= does not short-circuit as && would, so a bad element 0 does not stop element 1
            // from being read. Element 2 of "/points" reports under "/points/2".
            for (size_t i = 0; i < v.size(); ++i) ok &= readJson(*t.element, t.at(storage, i), v[i], ctx, path + "/" + std::to_string(i));
            return ok;
        }
        case Kind::Record: {
            if (!v.is_object()) return ctx.error(path, "expected an object, got " + typeWord(v)), false;
            bool ok = true;
            // The loop follows the JSON's keys and not the type's fields, so a field that is not
            // mentioned keeps its present value.
            for (auto it = v.begin(); it != v.end(); ++it) {
                // Lets a file carry notes in any record. A field with this name could never be
                // loaded.
                if (it.key() == "comment") continue;
                const FieldInfo* f = t.field(it.key());
                // An unknown key makes the result false, but the remaining keys are still applied.
                if (!f) {
                    std::vector<std::string_view> names;
                    for (const auto& fi : t.fields) names.push_back(fi.name);
                    ctx.error(JsonReader::child(path, it.key()), JsonReader::unknownKeyMessage(it.key(), names));
                    ok = false;
                    continue;
                }
                ok &= readJson(*f->type, f->addr(storage), it.value(), ctx, JsonReader::child(path, it.key()));
            }
            return ok;
        }
    }
    return false;
}

// The const_casts below are there because handleOf, at and addr are called with non-const storage;
// nothing is written through them here.
Json writeJson(const TypeDesc& t, const void* storage) {
    switch (t.kind) {
        case Kind::Bool: return *static_cast<const bool*>(storage);
        case Kind::Int: return *static_cast<const int*>(storage);
        case Kind::Float: return *static_cast<const float*>(storage);
        case Kind::String: return *static_cast<const std::string*>(storage);
        case Kind::Vec2: {
            auto v = *static_cast<const Vec2*>(storage);
            return Json::array({v.x, v.y});
        }
        case Kind::Vec3: {
            auto v = *static_cast<const Vec3*>(storage);
            return Json::array({v.x, v.y, v.z});
        }
        case Kind::Vec4: {
            auto v = *static_cast<const Vec4*>(storage);
            return Json::array({v.x, v.y, v.z, v.w});
        }
        case Kind::Color: {
            auto c = *static_cast<const Color*>(storage);
            return Json::array({c.r, c.g, c.b, c.a});
        }
        case Kind::Quat: {
            // Written as three Euler angles in the form readJson takes for a three-number array,
            // not as the four numbers of the quaternion.
            Vec3 e = toEuler(*static_cast<const Quat*>(storage));
            return Json::array({e.x, e.y, e.z});
        }
        case Kind::Enum: {
            // When two entries share a number the first name is written; a number with no entry is
            // written as it is.
            int n = t.getEnum(storage);
            for (const auto& e : *t.enumEntries)
                if (e.second == n) return e.first;
            return n;
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            Handle h = *t.handleOf(const_cast<void*>(storage));
            Referable* r = HandleTable::instance().get(h);
            // A handle that no longer leads to anything is written as null, which reads back as an
            // empty reference.
            if (!r) return nullptr;
            // The static casts rely on the kind in the description matching what the handle refers
            // to.
            if (t.kind == Kind::ObjectRef) return static_cast<Object*>(r)->path();
            auto* c = static_cast<Component*>(r);
            // The component's type name follows a colon, as in "Room/Door:Hinge" for a Hinge on
            // the object Room/Door.
            return c->object().path() + ":" + c->typeName();
        }
        case Kind::Asset: {
            std::string n = t.assetName(storage);
            // An unset asset becomes null, matching how readJson clears one.
            if (n.empty()) return nullptr;
            return n;
        }
        case Kind::Array: {
            Json a = Json::array();
            void* s = const_cast<void*>(storage);
            for (size_t i = 0, n = t.size(storage); i < n; ++i) a.push_back(writeJson(*t.element, t.at(s, i)));
            return a;
        }
        case Kind::Record: {
            Json o = Json::object();
            for (const auto& f : t.fields) o[f.name] = writeJson(*f.type, f.addr(const_cast<void*>(storage)));
            return o;
        }
    }
    return nullptr;
}

// Hands out the stored handles by reference, so fn can replace them in place. Empty handles are
// visited too.
void forEachRef(const TypeDesc& t, void* storage, const std::function<void(Handle&)>& fn) {
    switch (t.kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef: fn(*t.handleOf(storage)); break;
        case Kind::Array:
            // Only these element kinds can lead to a reference; testing once saves walking a long
            // array of plain numbers.
            if (t.element->kind == Kind::ObjectRef || t.element->kind == Kind::ComponentRef || t.element->kind == Kind::Array ||
                t.element->kind == Kind::Record)
                for (size_t i = 0, n = t.size(storage); i < n; ++i) forEachRef(*t.element, t.at(storage, i), fn);
            break;
        case Kind::Record:
            for (const auto& f : t.fields) forEachRef(*f.type, f.addr(storage), fn);
            break;
        default: break;
    }
}

// On success out holds the alternative that k asks for; on failure it is left alone. A missing
// argument becomes false, 0, 0.0 or an empty string. Text is never parsed, so "5" does not fit an
// Int, and numbers are not turned into text.
bool convertArg(ParamKind k, const Value& in, Value& out) {
    switch (k) {
        // An operation without a parameter accepts whatever was sent and drops it.
        case ParamKind::None: out = std::monostate{}; return true;
        case ParamKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) return out = *b, true;
            if (auto* i = std::get_if<int>(&in)) return out = (*i != 0), true;
            if (std::holds_alternative<std::monostate>(in)) return out = false, true;
            return false;
        case ParamKind::Int:
            if (auto* i = std::get_if<int>(&in)) return out = *i, true;
            // Only a whole float an int can hold converts; 3e9 or inf would be undefined behaviour.
            if (auto* f = std::get_if<float>(&in); f && std::floor(*f) == *f && *f >= -2147483648.0f && *f < 2147483648.0f)
                return out = static_cast<int>(*f), true;
            if (auto* b = std::get_if<bool>(&in)) return out = *b ? 1 : 0, true;
            if (std::holds_alternative<std::monostate>(in)) return out = 0, true;
            return false;
        case ParamKind::Float:
            if (auto* f = std::get_if<float>(&in)) return out = *f, true;
            // Floats hold whole numbers exactly only up to 2^24, so 16777217 arrives as 16777216.
            if (auto* i = std::get_if<int>(&in)) return out = static_cast<float>(*i), true;
            if (std::holds_alternative<std::monostate>(in)) return out = 0.0f, true;
            return false;
        case ParamKind::String:
            if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
            if (std::holds_alternative<std::monostate>(in)) return out = std::string(), true;
            return false;
    }
    return false;
}

// ----- registry ------------------------------------------------------------------------------------

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
// Null is the normal answer for a type that does not take the message, and sendMessage then passes
// over the component.
const OpInfo* TypeInfo::op(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// A static inside the function is built on first use, so types can register from static
// initializers in whatever order those run. The unique_ptr keeps each TypeInfo at one address,
// which matters because components hold pointers to it. std::less<> lets find take a string_view
// without building a string.
std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>>& TypeRegistry::types() {
    static std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> t;
    return t;
}

// Indexes count up from 0 without gaps, which keeps the per-type tables in componentAs small.
int TypeRegistry::nextIndex() {
    static int next = 0;
    return next++;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto it = types().find(name);
    return it == types().end() ? nullptr : it->second.get();
}

// The names come out in sorted order, because the map is ordered by key.
std::vector<std::string> TypeRegistry::names() {
    std::vector<std::string> out;
    for (auto& [n, t] : types()) out.push_back(n);
    return out;
}

}  // namespace engine
