#pragma once
// The game's read-only settings (store and policy addresses, ad network ids, fill rates), read once
// from a JSON file that the build ships. Keys are dotted paths into the file ("ads.admob.appId";
// a number picks an array element: "ads.units.0"). A missing or broken file, a missing key or a value
// of the wrong type is reported in the log and the caller's default is used; nothing throws. The file
// is checked against the layout its owner gives: a key outside it is reported (and the rest still
// read), as every data file's unknown keys are.

#include "engine/core/ErrorList.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class JsonReader;

class Settings {
public:
    // The newest settings layout this build understands.
    static constexpr int kFormat = 1;

    // `layout` holds every dotted key the file may have ("ads.networkA.appId"). An entry is one
    // value; an object or array there is the reader's to look into, not the layout's.
    Settings(std::filesystem::path file, std::vector<std::string> layout);
    ~Settings();

    std::string getString(const std::string& dottedKey, const std::string& def) const;
    double getNumber(const std::string& dottedKey, double def) const;
    bool getBool(const std::string& dottedKey, bool def) const;
    // Whether the key is present, whatever its type.
    bool contains(const std::string& dottedKey) const;

    // False when the file was missing or could not be read; every read then gives its default.
    bool loaded() const { return loaded_; }
    const std::filesystem::path& path() const { return file_; }
    // What was wrong with the file when it was read, each "file: /json/pointer: what" (also logged).
    const ErrorList& problems() const { return problems_; }

private:
    const nlohmann::json* find(const std::string& dottedKey) const;
    // Looks the key up, reporting (once per key) a missing key or one of the wrong type.
    const nlohmann::json* lookup(const std::string& dottedKey, const char* wanted, bool (*matches)(const nlohmann::json&)) const;

    // Reports every key of `node` (at `dotted` in the layout) that the layout does not have.
    void checkLayout(const JsonReader& r, const nlohmann::json& node, const std::string& dotted, const std::string& pointer) const;

    std::filesystem::path file_;
    std::vector<std::string> layout_;
    ErrorList problems_;
    std::unique_ptr<nlohmann::json> doc_;  // held apart so that includers need no full JSON type
    bool loaded_ = false;
    mutable std::set<std::string> reported_;
};

} // namespace engine
