/*
 * Reads JSON fields with type checks and collects each mistake as a text line in an error list
 * owned by the caller. The typed readers share one pattern: field() looks the key up, the type is
 * checked, and out is written only on success, so a default set beforehand survives a missing or
 * wrong value. Paths are built with child() on the way down, so a message can point at the exact
 * spot. Two free functions parse a file and vet relative paths.
 */
#include "engine/anim/JsonReader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Integers are tested first because is_number() is true for them too. The split lets integer()
// answer 1.5 with "expected an integer, found a number".
const char* typeName(const nlohmann::json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    return j.type_name();
}

}  // namespace

// An empty path means the document root and is shown as "/".
void JsonReader::error(const std::string& path, const std::string& what) {
    errors_.push_back(file_ + ": " + (path.empty() ? "/" : path) + ": " + what);
}

// Escapes one character at a time, so the "~" of an added escape is not escaped again:
// child("/clips", "a/b") gives "/clips/a~1b".
std::string JsonReader::child(const std::string& path, std::string_view key) {
    std::string out = path + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::string JsonReader::child(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

// Returns false only when j is no object. Unknown keys are reported but still give true, so the
// caller goes on to read the fields it knows.
bool JsonReader::object(const json& j, const std::string& path, std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) {
        error(path, std::string("expected an object, found ") + typeName(j));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "comment") continue;
        bool known = false;
        for (auto a : allowed)
            if (a == k) known = true;
        // The message lists the allowed names, so a misspelt "tiem" shows "time" among the
        // choices.
        if (!known) {
            std::string list;
            for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            error(child(path, k), "unknown field \"" + k + "\" (expected one of: " + list + ")");
        }
    }
    return true;
}

bool JsonReader::array(const json& j, const std::string& path) {
    if (j.is_array()) return true;
    error(path, std::string("expected an array, found ") + typeName(j));
    return false;
}

// A non-object gives nullptr without a message, because object() is the check that reports it. A
// key whose value is null counts as present and then fails the caller's type check. The pointer
// refers into obj, so it must not outlive it.
const nlohmann::json* JsonReader::field(const json& obj, const std::string& path, const char* key, bool required) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) error(child(path, key), "missing required field");
        return nullptr;
    }
    return &*it;
}

// Whole numbers pass as well: 3 is read as 3.0f.
bool JsonReader::number(const json& obj, const std::string& path, const char* key, float& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    if (!f->is_number()) {
        error(child(path, key), std::string("expected a number, found ") + typeName(*f));
        return false;
    }
    out = f->get<float>();
    return true;
}

bool JsonReader::integer(const json& obj, const std::string& path, const char* key, int& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    // Judged by how the number is written: 2 passes, but 2.0 is parsed as floating point and is
    // refused.
    if (!f->is_number_integer()) {
        error(child(path, key), std::string("expected an integer, found ") + typeName(*f));
        return false;
    }
    out = f->get<int>();
    return true;
}

bool JsonReader::boolean(const json& obj, const std::string& path, const char* key, bool& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    if (!f->is_boolean()) {
        error(child(path, key), std::string("expected true or false, found ") + typeName(*f));
        return false;
    }
    out = f->get<bool>();
    return true;
}

bool JsonReader::string(const json& obj, const std::string& path, const char* key, std::string& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    if (!f->is_string()) {
        error(child(path, key), std::string("expected a string, found ") + typeName(*f));
        return false;
    }
    out = f->get<std::string>();
    return true;
}

bool JsonReader::vec3(const json& obj, const std::string& path, const char* key, Vec3& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    // The array and size tests must come before the indexing, since operator[] on a const json
    // does not check its range.
    if (!f->is_array() || f->size() != 3 || !(*f)[0].is_number() || !(*f)[1].is_number() || !(*f)[2].is_number()) {
        error(child(path, key), "expected an array of 3 numbers [x, y, z]");
        return false;
    }
    out = Vec3((*f)[0].get<float>(), (*f)[1].get<float>(), (*f)[2].get<float>());
    return true;
}

bool JsonReader::vec2(const json& obj, const std::string& path, const char* key, Vec2& out, bool required) {
    const json* f = field(obj, path, key, required);
    if (!f) return false;
    if (!f->is_array() || f->size() != 2 || !(*f)[0].is_number() || !(*f)[1].is_number()) {
        error(child(path, key), "expected an array of 2 numbers [x, y]");
        return false;
    }
    out = Vec2((*f)[0].get<float>(), (*f)[1].get<float>());
    return true;
}

bool JsonReader::eventArg(const json& obj, const std::string& path, const char* key, EventArg& out) {
    const json* f = field(obj, path, key, false);
    if (!f) return false;
    // Integers go first because is_number() accepts them as well: 3 is stored as an int, 3.0 as a
    // float.
    if (f->is_number_integer()) out = f->get<int>();
    else if (f->is_number()) out = f->get<float>();
    else if (f->is_string()) out = f->get<std::string>();
    else {
        error(child(path, key), std::string("expected an integer, a number or a string, found ") + typeName(*f));
        return false;
    }
    return true;
}

// Expects the document root, hence the empty path. With supported at 2, formats 1 and 2 pass, 3 is
// too new and 0 is too low.
bool JsonReader::formatVersion(const json& obj, int supported) {
    int v = 0;
    if (!integer(obj, "", "format", v, true)) return false;
    if (v > supported) {
        error("/format", "format " + std::to_string(v) + " is newer than this build understands (" +
                             std::to_string(supported) + ")");
        return false;
    }
    if (v < 1) {
        error("/format", "format must be at least 1");
        return false;
    }
    return true;
}

bool readJsonFile(const std::string& path, nlohmann::json& out, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": /: cannot open the file");
        return false;
    }
    // The whole file is read in binary mode before parsing, so positions in a parse message count
    // the file's real bytes.
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        // parse() throws before the assignment, so out keeps its old value on a syntax error.
        out = nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::parse_error& e) {
        errors.push_back(path + ": /: not valid JSON (" + e.what() + ")");
        return false;
    }
    return true;
}

bool isSafeRelativePath(const std::string& p) {
    if (p.empty()) return false;
    std::filesystem::path fp(p);
    // The root tests also catch Windows forms that are not absolute, such as "C:a.json" (root name
    // only) and "\a.json" (root directory only).
    if (fp.is_absolute() || fp.has_root_name() || fp.has_root_directory()) return false;
    // Compares whole path components: "a..b.json" passes, while "sub/../a.json" is refused
    // although it would end up in the same folder.
    for (const auto& part : fp)
        if (part == "..") return false;
    return true;
}

}  // namespace engine
