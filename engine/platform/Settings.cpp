/*
 * Parses one JSON file in the constructor, then answers dotted-key reads from the parsed document.
 * The constructor checks the file's keys against the layout and sets loaded_ last, only when the
 * file was readable and its root is an object. The typed getters pass a type test to lookup, which
 * walks the document with find and logs a given key at most once; contains uses find alone and so
 * logs nothing.
 */
#include "engine/platform/Settings.h"

#include "engine/core/JsonReader.h"
#include "engine/core/Spdlog.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

Settings::Settings(fs::path file, std::vector<std::string> layout) : file_(std::move(file)), layout_(std::move(layout)), doc_(std::make_unique<json>()) {
    const JsonReader r(file_.string(), problems_);
    if (!readJsonFile(file_.string(), *doc_, problems_) || !doc_->is_object()) {
        if (problems_.empty()) r.format(*doc_, {kFormat, false});  // says it is not an object
        for (const auto& e : problems_) spdlog::error("settings: {}; every setting takes its built-in default", e);
        *doc_ = json();
        // loaded_ stays false, so find and lookup return null at once and later reads give
        // defaults without more log lines.
        return;
    }
    // A newer file is still read: the keys this build knows keep their meaning.
    r.format(*doc_, {kFormat, false});
    checkLayout(r, *doc_, "", "");
    for (const auto& e : problems_) spdlog::warn("settings: {}; reading the keys it knows", e);
    loaded_ = true;
}

// Defined here, where json is a complete type; the header only forward-declares it, and unique_ptr
// cannot delete an incomplete type.
Settings::~Settings() = default;

void Settings::checkLayout(const JsonReader& r, const json& node, const std::string& dotted, const std::string& pointer) const {
    if (!node.is_object()) return;
    const std::string prefix = dotted.empty() ? "" : dotted + ".";
    std::vector<std::string> names;
    if (dotted.empty()) names.push_back("format");
    for (const auto& k : layout_) {
        if (k.rfind(prefix, 0) != 0 || k.size() == prefix.size()) continue;
        // The segment just below the prefix: for "ads.admob.appId" under "ads." the next dot is at
        // 9, so 9 - 4 = 5 characters give "admob". With no further dot, npos minus the prefix
        // length is still huge and substr takes the rest.
        std::string next = k.substr(prefix.size(), k.find('.', prefix.size()) - prefix.size());
        if (std::find(names.begin(), names.end(), next) == names.end()) names.push_back(std::move(next));
    }
    r.object(node, pointer, std::vector<std::string_view>(names.begin(), names.end()));
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix + it.key();
        const bool leads = std::any_of(layout_.begin(), layout_.end(), [&](const std::string& k) { return k.rfind(key + ".", 0) == 0; });
        // A key listed in the layout itself is a value whose contents are not checked; only keys
        // that merely lead to longer entries are descended into.
        if (leads && std::find(layout_.begin(), layout_.end(), key) == layout_.end())
            checkLayout(r, it.value(), key, JsonReader::child(pointer, it.key()));
    }
}

const json* Settings::find(const std::string& dottedKey) const {
    if (!loaded_ || dottedKey.empty()) return nullptr;
    const json* node = doc_.get();
    size_t start = 0;
    while (true) {
        size_t dot = dottedKey.find('.', start);
        std::string part = dottedKey.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (node->is_object()) {
            auto it = node->find(part);
            if (it == node->end()) return nullptr;
            node = &*it;
        } else if (node->is_array()) {
            // At most nine digits keep the index below 1,000,000,000, so stoul cannot throw; "-1",
            // "1a" and an empty part give null.
            if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9)
                return nullptr;
            size_t index = std::stoul(part);
            if (index >= node->size()) return nullptr;
            node = &(*node)[index];
        } else {
            return nullptr;
        }
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

bool Settings::contains(const std::string& dottedKey) const { return find(dottedKey) != nullptr; }

const json* Settings::lookup(const std::string& dottedKey, const char* wanted, bool (*matches)(const json&)) const {
    if (!loaded_) return nullptr; // the file's own problem was reported once already
    const json* node = find(dottedKey);
    if (node && matches(*node)) return node;
    // The insert succeeds only once per key, whichever getter asked, so a bad key read every frame
    // logs one line.
    if (reported_.insert(dottedKey).second) {
        if (!node)
            spdlog::warn("settings: {} has no \"{}\"; using the built-in default", file_.string(), dottedKey);
        else
            spdlog::warn("settings: {}: \"{}\" should be {} but is {}; using the built-in default", file_.string(),
                         dottedKey, wanted, node->dump());
    }
    return nullptr;
}

std::string Settings::getString(const std::string& dottedKey, const std::string& def) const {
    const json* n = lookup(dottedKey, "a string", [](const json& j) { return j.is_string(); });
    return n ? n->get<std::string>() : def;
}

double Settings::getNumber(const std::string& dottedKey, double def) const {
    const json* n = lookup(dottedKey, "a number", [](const json& j) { return j.is_number(); });
    return n ? n->get<double>() : def;
}

bool Settings::getBool(const std::string& dottedKey, bool def) const {
    const json* n = lookup(dottedKey, "true or false", [](const json& j) { return j.is_boolean(); });
    return n ? n->get<bool>() : def;
}

} // namespace engine
