/*
 * Writes the world's state out as sorted lines of text and hashes them, so two runs can be
 * compared by one number or line by line. stateText walks the object trees and hands each
 * behaviour field to describeValue, which recurses through arrays and records; stateHash digests
 * the result.
 */
#include "app/StateHash.h"

#include "app/Replay.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace app {
namespace {

// Appends one value as text. An array of 1 and 2 becomes [1,2,] and a record with x at 1 becomes
// {x=1;}. A reference is written as a bare ~, so its target does not count.
void describeValue(const engine::TypeDesc& t, void* p, std::string& out) {
    using engine::Kind;
    switch (t.kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef:
        case Kind::Asset: out += "~"; return;
        case Kind::Array: {
            out += "[";
            const std::size_t n = t.size(p);
            for (std::size_t i = 0; i < n; ++i) {
                describeValue(*t.element, t.at(p, i), out);
                out += ",";
            }
            out += "]";
            return;
        }
        case Kind::Record:
            out += "{";
            for (const auto& f : t.fields) {
                out += f.name + "=";
                describeValue(*f.type, f.addr(p), out);
                out += ";";
            }
            out += "}";
            return;
        // With the replace handler, text that is not valid UTF-8 is still written; the default one
        // would throw.
        default: out += engine::writeJson(t, p).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

// Hexadecimal notation keeps every bit, so 1.0 gives 0x1p+0 and even the smallest drift in a
// position changes the hash.
std::string exactFloat(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(f));
    return buf;
}

}  // namespace

std::string stateText(engine::World& world) {
    std::vector<std::string> lines;
    lines.push_back("scene " + world.scenes().currentName());
    std::vector<engine::Object*> all;
    for (engine::Object* root : world.roots()) engine::World::collectTree(root, all);
    for (engine::Object* o : all) {
        if (!o->activeInHierarchy() || o->destroying()) continue;
        const engine::Vec3 p = o->position();
        std::string line = o->path() + " @" + exactFloat(p.x) + "," + exactFloat(p.y) + "," + exactFloat(p.z);
        std::vector<std::string> parts;
        for (const auto& c : o->components()) {
            const engine::TypeInfo& t = c->typeInfo();
            if (!t.isBehaviour || !c->enabled()) continue;
            std::string part = " " + t.name + "{";
            for (const auto& f : t.fields) {
                part += f.name + "=";
                describeValue(*f.type, t.fieldAddr(c.get(), f), part);
                part += ";";
            }
            parts.push_back(part + "}");
        }
        // Sorted so that the order components were added in does not count.
        std::sort(parts.begin(), parts.end());
        for (const auto& part : parts) line += part;
        lines.push_back(std::move(line));
    }
    if (auto* platform = world.module<engine::Platform>()) {
        auto& prefs = platform->prefs();
        for (const auto& key : prefs.keys()) lines.push_back("pref " + key + "=" + prefs.describe(key));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

std::uint64_t stateHash(engine::World& world) { return fnv1a(stateText(world)); }

}  // namespace app
