#pragma once
// The one checked reader of hand-edited JSON: scenes, prefabs, controllers, clips, sounds, bindings,
// touch zones, settings and preferences all go through it. Every mistake becomes one line
// "file: /json/pointer: what is wrong" in an ErrorList and reading goes on, so a designer sees all
// the problems of a file at once. Nothing here throws: a parse failure, a number too large to hold or
// a wrong access inside a loader becomes a message naming the file.
#include "engine/core/ErrorList.h"
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// How a file names its layout version. The key is "format" everywhere; files that players keep
// on their own disk may still carry the older spelling "version".
struct FormatRule {
    int newest = 1;            // the newest format this build understands
    bool required = true;      // false: a file without one is format 1
    bool oldSpelling = false;  // also accept "version" in its place
};

class JsonReader {
public:
    JsonReader(std::string file, ErrorList& errors) : file_(std::move(file)), errors_(errors) {}

    const std::string& file() const { return file_; }
    ErrorList& errors() const { return errors_; }
    void error(const std::string& path, const std::string& what) const;
    size_t errorCount() const { return errors_.size(); }

    // JSON pointers: "/" and "~" in a key are escaped as the pointer syntax requires.
    static std::string child(const std::string& path, std::string_view key);
    static std::string child(const std::string& path, size_t index);
    // "a string", "an integer", "an array"... for messages.
    static std::string typeWord(const Json& j);
    // The one wording of the unknown-key rule: names the key and the keys allowed. `whose` (say a
    // component's type) is added after the key when given.
    static std::string unknownKeyMessage(std::string_view key, const std::vector<std::string_view>& allowed,
                                         std::string_view whose = {});

    // An object whose keys are all in `allowed`; "comment" is always allowed. An unknown key is
    // reported and the rest of the object is still good to read, so this returns true for any object.
    bool object(const Json& j, const std::string& path, const std::vector<std::string_view>& allowed,
                std::string_view whose = {}) const;
    bool array(const Json& j, const std::string& path) const;

    // Field readers: a missing optional field leaves `out` untouched and returns false; a missing
    // required one or a wrong type is reported and returns false.
    bool number(const Json& obj, const std::string& path, const char* key, float& out, bool required = false) const;
    bool number(const Json& obj, const std::string& path, const char* key, double& out, bool required = false) const;
    bool integer(const Json& obj, const std::string& path, const char* key, int& out, bool required = false) const;
    bool boolean(const Json& obj, const std::string& path, const char* key, bool& out, bool required = false) const;
    bool string(const Json& obj, const std::string& path, const char* key, std::string& out, bool required = false) const;
    bool vec3(const Json& obj, const std::string& path, const char* key, Vec3& out, bool required = false) const;
    bool vec2(const Json& obj, const std::string& path, const char* key, Vec2& out, bool required = false) const;
    // The field itself when present (nullptr otherwise); a missing required one is reported.
    const Json* field(const Json& obj, const std::string& path, const char* key, bool required = false) const;

    // Reads the layout version of a document; loaders check it before anything else, so that a
    // newer file is refused as newer rather than as a list of unknown keys. Returns the file's
    // format, or 0 after reporting why it cannot be used: not an object, missing (when required),
    // not a whole number, below 1, or newer than `rule.newest`.
    int format(const Json& doc, const FormatRule& rule) const;

    // Runs a loader's body; an exception it lets out (a nlohmann access the checks missed) becomes
    // one more message. Returns false when that happened.
    bool guard(const std::function<void()>& body) const;

private:
    // The field when it is there and `is` of the right kind; a wrong kind is reported.
    const Json* typed(const Json& obj, const std::string& path, const char* key, bool required, bool (*is)(const Json&),
                      const char* expected) const;
    // `n` numbers that fit a float, as an array.
    bool numbers(const Json& obj, const std::string& path, const char* key, bool required, float* out, size_t n,
                 const char* expected) const;
    std::string file_;
    ErrorList& errors_;
};

// Deeper than any file we write; a file nested deeper (a hundred thousand "[") is refused before it
// is parsed, so no reader recurses without bound.
inline constexpr int kMaxJsonDepth = 128;

// Parses `text`; a syntax error or a number too large to hold is reported against `file` (the
// latter with the pointer of the value) and the result is false. Never throws.
bool parseJson(std::string_view text, const std::string& file, Json& out, ErrorList& errors);
// The same for a file on disk; an unreadable file is reported too.
bool readJsonFile(const std::string& path, Json& out, ErrorList& errors);

// A data file may name another one next to it or below it, never an absolute path or a way out.
bool isSafeRelativePath(const std::string& p);

}  // namespace engine
