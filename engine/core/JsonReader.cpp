/*
 * Parses JSON text and reads checked values out of it, turning mistakes into ErrorList lines that
 * carry the file and the JSON pointer of the value at fault. readJsonFile loads the text and hands
 * it to parseJson, which limits nesting before it parses and walks a failed text again only to
 * place an oversized number. Members of the parsed document are then fetched through field and
 * typed, on which the getters are built. A scalar or vector getter that fails returns false and
 * leaves its output as it was, so a default set beforehand survives and reading can go on to
 * gather further mistakes.
 */
#include "engine/core/JsonReader.h"

#include "engine/core/Files.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

// An empty pointer means the whole document and prints as "/", as in "a.json: /: not valid JSON".
void ErrorList::add(const std::string& file, const std::string& jsonPath, const std::string& message) {
    items_.push_back(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + message);
}

std::string ErrorList::joined() const {
    std::string out;
    for (const auto& e : items_) out += e + "\n";
    return out;
}

// Puts the separator between entries only, while the overload above ends every entry, the last
// too, with a newline.
std::string ErrorList::joined(std::string_view separator) const {
    std::string out;
    for (const auto& e : items_) {
        if (!out.empty()) out += separator;
        out += e;
    }
    return out;
}

void JsonReader::error(const std::string& path, const std::string& what) const { errors_.add(file_, path, what); }

// Escapes the key as JSON Pointer asks, in one pass so that an escape is not escaped again: key
// "a/b" under "/x" gives "/x/a~1b".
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

std::string JsonReader::typeWord(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

std::string JsonReader::unknownKeyMessage(std::string_view key, const std::vector<std::string_view>& allowed,
                                          std::string_view whose) {
    std::string list;
    for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    std::string out = "unknown field \"" + std::string(key) + "\"";
    if (!whose.empty()) out += " of " + std::string(whose);
    return out + (list.empty() ? " (it takes none but \"comment\")" : " (expected one of: " + list + ")");
}

// False means only that j is no object. Unknown keys are reported but still give true, so the
// known fields get read in the same pass; whether the input was clean shows in the error list, not
// in the result.
bool JsonReader::object(const Json& j, const std::string& path, const std::vector<std::string_view>& allowed,
                        std::string_view whose) const {
    if (!j.is_object()) {
        error(path, "expected an object, got " + typeWord(j));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "comment") continue;  // free text for whoever edits the file
        bool known = false;
        for (auto a : allowed) known |= a == k;
        if (!known) error(child(path, k), unknownKeyMessage(k, allowed, whose));
    }
    return true;
}

bool JsonReader::array(const Json& j, const std::string& path) const {
    if (j.is_array()) return true;
    error(path, "expected an array, got " + typeWord(j));
    return false;
}

// A parent that is no object gives null without an error here; object() is what reports that. The
// result points into obj, so it holds only while obj lives unchanged.
const Json* JsonReader::field(const Json& obj, const std::string& path, const char* key, bool required) const {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) error(child(path, key), "missing required field");
        return nullptr;
    }
    return &*it;
}

// Null covers both an absent field and one of the wrong type, but an absent one is reported only
// when required. A JSON null counts as present: "speed": null read as a number gives "expected a
// number, got null".
const Json* JsonReader::typed(const Json& obj, const std::string& path, const char* key, bool required,
                              bool (*is)(const Json&), const char* expected) const {
    const Json* f = field(obj, path, key, required);
    if (!f || is(*f)) return f;
    error(child(path, key), std::string("expected ") + expected + ", got " + typeWord(*f));
    return nullptr;
}

bool JsonReader::number(const Json& obj, const std::string& path, const char* key, float& out, bool required) const {
    const Json* f = typed(obj, path, key, required, [](const Json& j) { return j.is_number(); }, "a number");
    if (!f) return false;
    // Compared as a double before narrowing, since 1e39 is a valid double but lies beyond the
    // largest float, about 3.4e38.
    if (std::fabs(f->get<double>()) > std::numeric_limits<float>::max()) {
        error(child(path, key), "the number " + f->dump() + " is too large");
        return false;
    }
    out = f->get<float>();
    return true;
}

bool JsonReader::number(const Json& obj, const std::string& path, const char* key, double& out, bool required) const {
    const Json* f = typed(obj, path, key, required, [](const Json& j) { return j.is_number(); }, "a number");
    if (f) out = f->get<double>();
    return f != nullptr;
}

bool JsonReader::integer(const Json& obj, const std::string& path, const char* key, int& out, bool required) const {
    const Json* f = typed(obj, path, key, required, [](const Json& j) { return j.is_number_integer(); }, "an integer");
    if (!f) return false;
    // Each signedness is compared in its own type. 18446744073709551615 turned into a long long
    // first would become -1 and pass as in range. A value written 2.0 is stored as a float and has
    // already been refused by the type check.
    bool fits = f->is_number_unsigned() ? f->get<unsigned long long>() <= static_cast<unsigned long long>(INT32_MAX)
                                        : f->get<long long>() >= INT32_MIN && f->get<long long>() <= INT32_MAX;
    if (!fits) {
        error(child(path, key), "integer " + f->dump() + " out of range");
        return false;
    }
    out = static_cast<int>(f->get<long long>());
    return true;
}

bool JsonReader::boolean(const Json& obj, const std::string& path, const char* key, bool& out, bool required) const {
    const Json* f = typed(obj, path, key, required, [](const Json& j) { return j.is_boolean(); }, "true or false");
    if (f) out = f->get<bool>();
    return f != nullptr;
}

bool JsonReader::string(const Json& obj, const std::string& path, const char* key, std::string& out, bool required) const {
    const Json* f = typed(obj, path, key, required, [](const Json& j) { return j.is_string(); }, "a string");
    if (f) out = f->get<std::string>();
    return f != nullptr;
}

bool JsonReader::numbers(const Json& obj, const std::string& path, const char* key, bool required, float* out,
                         size_t n, const char* expected) const {
    const Json* f = field(obj, path, key, required);
    if (!f) return false;
    // The length must match exactly, and the loop stops at the first bad entry. Entries before it
    // are already in out by then: [1, 2, "x"] writes two floats and returns false. That is why
    // vec3 and vec2 read into a local array and copy it only on success.
    bool ok = f->is_array() && f->size() == n;
    for (size_t i = 0; ok && i < n; ++i) {
        ok = (*f)[i].is_number() && std::fabs((*f)[i].get<double>()) <= std::numeric_limits<float>::max();
        if (ok) out[i] = (*f)[i].get<float>();
    }
    if (!ok) error(child(path, key), std::string("expected ") + expected);
    return ok;
}

bool JsonReader::vec3(const Json& obj, const std::string& path, const char* key, Vec3& out, bool required) const {
    float v[3];
    if (!numbers(obj, path, key, required, v, 3, "an array of 3 numbers [x, y, z]")) return false;
    out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool JsonReader::vec2(const Json& obj, const std::string& path, const char* key, Vec2& out, bool required) const {
    float v[2];
    if (!numbers(obj, path, key, required, v, 2, "an array of 2 numbers [x, y]")) return false;
    out = Vec2(v[0], v[1]);
    return true;
}

// Returns the document's format number, or 0 once an error has been reported. A missing number
// counts as format 1 unless the rule requires one.
int JsonReader::format(const Json& doc, const FormatRule& rule) const {
    if (!doc.is_object()) {
        error("", "expected an object, got " + typeWord(doc));
        return 0;
    }
    auto f = doc.find("format");
    // Without oldSpelling this stays at end(), so a "version" key plays no part in the checks
    // below.
    auto old = rule.oldSpelling ? doc.find("version") : doc.end();
    std::string key = "format";
    if (old != doc.end()) {
        if (f != doc.end()) {
            error("/version", "\"version\" is the old name of \"format\"; give only \"format\"");
            return 0;
        }
        f = old;
        key = "version";
    }
    const std::string path = "/" + key;
    if (f == doc.end()) {
        if (!rule.required) return 1;
        error(path, "missing required field (this build reads format " + std::to_string(rule.newest) + ")");
        return 0;
    }
    if (!f->is_number_integer()) {
        error(path, "expected a whole number, got " + typeWord(*f));
        return 0;
    }
    // A number past any int is still just "newer"; the message keeps the file's own text.
    const bool huge = f->is_number_unsigned() ? f->get<unsigned long long>() > 1000000ULL : f->get<long long>() > 1000000LL;
    // The huge test must come first: read as a long long, 18446744073709551615 would be -1 and get
    // the "at least 1" message instead. It also means rule.newest has to stay at or below 1000000,
    // or valid formats above that would be refused as newer.
    if (huge || f->get<long long>() > rule.newest) {
        error(path, "format " + f->dump() + " is newer than this build understands (" + std::to_string(rule.newest) + ")");
        return 0;
    }
    if (f->get<long long>() < 1) {
        error(path, "format must be at least 1");
        return 0;
    }
    return static_cast<int>(f->get<long long>());
}

// Turns an exception thrown by body into an error on the whole document. What body stored before
// the throw stays stored, so after false its results may be half filled.
bool JsonReader::guard(const std::function<void()>& body) const {
    try {
        body();
        return true;
    } catch (const Json::exception& e) {
        error("", std::string("could not be read (") + e.what() + ")");
    } catch (const std::exception& e) {
        error("", std::string("could not be read (") + e.what() + ")");
    }
    return false;
}

namespace {

// Follows a parse event by event to name the value the parser stopped at. Only used once a parse
// has failed, so the normal path builds the document in one go.
class PointerTracker : public nlohmann::json_sax<Json> {
public:
    std::string pointer;  // of the value at fault
    // Stays empty unless the parse stopped at an oversized number; parseJson uses the pointer only
    // when this is set.
    std::string problem;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        // The key arrives before its value, so the innermost frame is always the object that holds
        // it.
        frames_.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        pointer = here();
        // 406 is the library's id for a number overflow. Returning false ends the walk, leaving
        // the pointer as it stood at that value.
        if (e.id == 406) problem = "the number " + token + " is too large";
        return false;
    }

private:
    struct Frame {
        bool object;
        std::string key;
        // Count of finished entries, which is also the index of the one being read.
        size_t next = 0;
    };
    // Joins the open containers from the outside in. For {"a": [1, 1e999]} the frames at the
    // failure are the object with key "a" and the array with next 1, giving "/a/1".
    std::string here() const {
        std::string p;
        for (const Frame& f : frames_) p = f.object ? JsonReader::child(p, f.key) : JsonReader::child(p, f.next);
        return p;
    }
    bool value() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().next;
        return true;
    }
    bool open(bool object) {
        frames_.push_back({object, {}, 0});
        return true;
    }
    // A closed container is itself a finished value of its parent, so the frame is popped first
    // and the parent's index then moves on. In [[1], 1e999] this makes the fault "/1". After the
    // outermost close no frame is left, which value() allows for.
    bool close() {
        frames_.pop_back();
        return value();
    }
    std::vector<Frame> frames_;
};

// Where `text` first nests deeper than `limit` arrays and objects, outside strings; npos when it
// never does. Done before parsing, so no reader (ours, the library's dump) ever recurses that deep.
size_t tooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character too, so the quote in \" does not end the string and
            // brackets after it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Gives the index of the bracket that goes one too deep: with a limit of 2, "[[["
            // returns 2.
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}') {
            // A stray closer can take the depth below zero; the parser then rejects the text at
            // that bracket.
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// On any failure out becomes a null value and one error is added, so no half-built document is
// left behind.
bool parseJson(std::string_view text, const std::string& file, Json& out, ErrorList& errors) {
    if (size_t at = tooDeepAt(text, kMaxJsonDepth); at != std::string_view::npos) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            // Line and column start at 1, and columns count bytes, not characters.
            if (text[i] == '\n') ++line, column = 1;
            else ++column;
        }
        errors.add(file, "", "nested more than " + std::to_string(kMaxJsonDepth) + " arrays and objects deep (line " +
                                 std::to_string(line) + ", column " + std::to_string(column) + ")");
        out = Json();
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        errors.add(file, "", std::string("not valid JSON (") + e.what() + ")");
    } catch (const Json::out_of_range& e) {
        // Only a number beyond what a double holds (1e999) gets here; say which value it is.
        PointerTracker where;
        try {
            // The second walk has no result to keep; it ends at the same number and leaves its
            // pointer and message in the tracker.
            Json::sax_parse(text.begin(), text.end(), &where);
        } catch (const std::exception&) {
            where.problem.clear();
        }
        if (where.problem.empty()) errors.add(file, "", std::string("not valid JSON (") + e.what() + ")");
        else errors.add(file, where.pointer, where.problem);
    } catch (const std::exception& e) {
        errors.add(file, "", std::string("could not be read (") + e.what() + ")");
    }
    out = Json();
    return false;
}

bool readJsonFile(const std::string& path, Json& out, ErrorList& errors) {
    std::string text, why;
    if (!readWholeFile(path, text, why)) {
        // Here out keeps its former value, unlike after a failed parse, which sets it to null.
        errors.add(path, "", why);
        return false;
    }
    return parseJson(text, path, out, errors);
}

// Judges the spelling alone and never looks at the disk, so the path need not exist.
bool isSafeRelativePath(const std::string& p) {
    if (p.empty()) return false;
    std::filesystem::path fp(p);
    if (fp.is_absolute() || fp.has_root_name() || fp.has_root_directory()) return false;
    // Whole components are compared, so "a..b/c" passes while "a/../b" is refused even though it
    // would stay inside the folder.
    for (const auto& part : fp)
        if (part == "..") return false;
    return true;
}

}  // namespace engine
