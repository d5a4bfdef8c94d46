#pragma once
// Checked reading of hand-edited JSON: every mistake becomes "file: /json/path: what is wrong" and
// reading goes on, so a designer sees all problems of a file at once.
#include "engine/anim/AnimTypes.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class JsonReader {
public:
    using json = nlohmann::json;

    JsonReader(std::string file, std::vector<std::string>& errors) : file_(std::move(file)), errors_(errors) {}

    const std::string& file() const { return file_; }
    void error(const std::string& path, const std::string& what);
    size_t errorCount() const { return errors_.size(); }

    static std::string child(const std::string& path, std::string_view key);  // JSON-pointer escaped
    static std::string child(const std::string& path, size_t index);

    // Checks that `j` is an object whose keys are all in `allowed` ("comment" is always allowed).
    bool object(const json& j, const std::string& path, std::initializer_list<std::string_view> allowed);
    bool array(const json& j, const std::string& path);

    // Field readers: a missing optional field leaves `out` untouched and returns false; a missing
    // required one or a wrong type is reported and returns false.
    bool number(const json& obj, const std::string& path, const char* key, float& out, bool required = false);
    bool integer(const json& obj, const std::string& path, const char* key, int& out, bool required = false);
    bool boolean(const json& obj, const std::string& path, const char* key, bool& out, bool required = false);
    bool string(const json& obj, const std::string& path, const char* key, std::string& out, bool required = false);
    bool vec3(const json& obj, const std::string& path, const char* key, Vec3& out, bool required = false);
    bool vec2(const json& obj, const std::string& path, const char* key, Vec2& out, bool required = false);
    // An event argument: integer, number or string.
    bool eventArg(const json& obj, const std::string& path, const char* key, EventArg& out);

    // Reads the "format" field and reports a missing, invalid or too new version.
    bool formatVersion(const json& obj, int supported);

private:
    const json* field(const json& obj, const std::string& path, const char* key, bool required);
    std::string file_;
    std::vector<std::string>& errors_;
};

// Parses a file into `out`; reports an unreadable file or a syntax error and returns false.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::vector<std::string>& errors);

// A data file may name another one next to it or below it, never an absolute path or a way out.
bool isSafeRelativePath(const std::string& p);

}  // namespace engine
