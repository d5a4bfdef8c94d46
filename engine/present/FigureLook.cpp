/*
 * Loads a character's look from a JSON file and reports what is wrong with it. The name is checked
 * before it becomes a path, then the text is parsed, its format checked and its fields read into
 * `out`.
 */
#include "engine/present/FigureLook.h"

#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace engine {

namespace {

// A look refers to no scene objects, so object references are ignored.
struct NoRefs : ReadContext {
    void objectRef(Handle*, const Json&, const std::string&, const TypeDesc&) override {}
};

// With no dots or slashes allowed, a name cannot lead out of the looks folder.
bool plainName(const std::string& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

bool loadFigureLook(const std::string& dataDir, const std::string& name, FigureLook& out, ErrorList& errors) {
    if (!plainName(name)) {
        errors.addRaw("look '" + name + "': a look is named by letters, digits, '_' and '-' (a file in data/looks)");
        return false;
    }
    const fs::path file = fs::path(dataDir) / "looks" / (name + ".json");
    std::ifstream in(file);
    if (!in) {
        errors.addRaw(file.string() + ": no such look");
        return false;
    }
    // The caller's list may already hold errors, so success means that none were added here.
    const size_t before = errors.size();
    Json doc = Json::parse(in, nullptr, false);
    JsonReader reader(file.string(), errors);
    if (doc.is_discarded()) {
        reader.error("", "not valid JSON");
        return false;
    }
    if (reader.format(doc, FormatRule{}) == 0) return false;
    Json body = doc;
    // The format number is no FigureLook field, so it is removed before the fields are read.
    body.erase("format");
    NoRefs ctx;
    ctx.file = file.string();
    ctx.errors = &errors;
    reader.guard([&] { readJson(typeOf<FigureLook>(), &out, body, ctx, ""); });
    if (out.bulk < 0.7f || out.bulk > 1.4f) {
        // Counts as an error, so the function returns false although `out` holds a usable bulk.
        reader.error("/bulk", "must be from 0.7 to 1.4; using the nearest");
        out.bulk = std::clamp(out.bulk, 0.7f, 1.4f);
    }
    return errors.size() == before;
}

}  // namespace engine
