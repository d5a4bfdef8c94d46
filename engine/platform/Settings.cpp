#include "engine/platform/Settings.h"

#include "engine/core/Spdlog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

Settings::Settings(fs::path file) : file_(std::move(file)), doc_(std::make_unique<json>()) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        spdlog::error("settings: cannot read {} ({}); every setting takes its built-in default", file_.string(),
                      std::strerror(errno));
        return;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    try {
        *doc_ = json::parse(buf.str());
    } catch (const json::parse_error& e) {
        spdlog::error("settings: {} is not valid JSON ({}); every setting takes its built-in default",
                      file_.string(), e.what());
        *doc_ = json();
        return;
    }
    if (!doc_->is_object()) {
        spdlog::error("settings: {} is not a JSON object; every setting takes its built-in default",
                      file_.string());
        *doc_ = json();
        return;
    }
    if (auto f = doc_->find("format"); f != doc_->end()) {
        if (!f->is_number_integer())
            spdlog::warn("settings: {}: \"format\" is not a whole number", file_.string());
        else if (f->get<long long>() > kFormat)
            spdlog::warn("settings: {} has format {}, newer than this build understands ({}); reading the "
                         "keys it knows",
                         file_.string(), f->get<long long>(), kFormat);
    }
    loaded_ = true;
}

Settings::~Settings() = default;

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
