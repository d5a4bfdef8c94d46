/*
 * Turns a bindings document into the tables that say which devices drive each named button and
 * axis. Control runs from the whole document down to single entries: the document reader walks the
 * two sections and hands each list item to the button or axis parser, and the axis parser uses the
 * button parser for its pairs. Mistakes are collected in one shared reader instead of stopping at
 * the first, and the reader's error count before and after decides whether a result is returned.
 * The compiled-in defaults pass through the same path, and a player's table is then laid over
 * another table entry by entry.
 */
#include "engine/input/InputBindings.h"

#include "engine/input/InputState.h"
#include "engine/input/KeyNames.h"

#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine {
namespace {

using nlohmann::json;

// The text must stay strict JSON, so no comments can go inside it. The pad's y axes are inverted
// because SDL counts a stick pushed down as positive while these axes want up as positive; mouse y
// is already positive upward. A source may serve several names, as "pad:a" does for Jump and
// Submit.
constexpr std::string_view kBuiltIn = R"({
  "format": 1,
  "deadZone": 0.2,
  "buttons": {
    "Fire1": ["mouse:left", "key:leftctrl", "pad:x", "pad:righttrigger", "touch:first"],
    "Fire2": ["mouse:right", "key:c", "pad:y"],
    "Fire3": ["mouse:middle", "key:f", "pad:leftshoulder"],
    "Jump": ["key:space", "pad:a"],
    "Change": ["key:q", "pad:rightshoulder"],
    "Submit": ["key:return", "key:keypadenter", "pad:a"],
    "Cancel": ["key:escape", "pad:b"]
  },
  "axes": {
    "Horizontal": [
      {"negative": "key:a", "positive": "key:d"},
      {"negative": "key:left", "positive": "key:right"},
      {"negative": "pad:dpleft", "positive": "pad:dpright"},
      {"axis": "pad:leftx"}
    ],
    "Vertical": [
      {"negative": "key:s", "positive": "key:w"},
      {"negative": "key:down", "positive": "key:up"},
      {"negative": "pad:dpdown", "positive": "pad:dpup"},
      {"axis": "pad:lefty", "invert": true}
    ],
    "Mouse X": [
      {"axis": "mouse:x", "scale": 0.1},
      {"axis": "pad:rightx"}
    ],
    "Mouse Y": [
      {"axis": "mouse:y", "scale": 0.1},
      {"axis": "pad:righty", "invert": true}
    ],
    "Mouse ScrollWheel": [
      {"axis": "mouse:wheel", "scale": 0.1}
    ]
  }
}
)";

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// Reports what is wrong with one axis source and reads what it can.
std::optional<AxisSource> parseAxisSource(const json& j, const std::string& path, const JsonReader& r) {
    // Without an object there are no keys to look up, so this is the one mistake that ends the
    // parse at once.
    if (!j.is_object()) {
        r.error(path, "an axis source is an object such as {\"negative\": \"key:a\", \"positive\": \"key:d\"}");
        return std::nullopt;
    }
    // The reader may already hold errors from earlier entries, so only growth beyond this count
    // marks this source as bad.
    const size_t before = r.errorCount();
    r.object(j, path, {"negative", "positive", "axis", "scale", "invert"});
    AxisSource src;
    if (j.contains("scale")) {
        const json& v = j["scale"];
        // The range is tested on the double, before narrowing: 1e39 is a valid JSON number but
        // lies beyond the largest float, and converting it would be undefined. The sign does not
        // matter, so a negative scale passes.
        if (!v.is_number()) r.error(JsonReader::child(path, "scale"), "must be a number");
        else if (std::fabs(v.get<double>()) > std::numeric_limits<float>::max()) r.error(JsonReader::child(path, "scale"), "the number " + v.dump() + " is too large");
        else src.scale = v.get<float>();
    }
    if (j.contains("invert")) {
        if (!j["invert"].is_boolean()) r.error(JsonReader::child(path, "invert"), "must be true or false");
        else src.invert = j["invert"].get<bool>();
    }
    // One side is enough to count as a pair, so {"negative": "key:a"} reaches the loop below and
    // gets an error that names the absent "positive".
    const bool pair = j.contains("negative") || j.contains("positive");
    // Equal flags mean both forms were given or neither was: {"axis": "pad:leftx", "negative":
    // "key:a"} gives true and true, {"scale": 2} gives false and false. Both are refused.
    if (pair == j.contains("axis")) {
        r.error(path, "give either \"axis\" or both \"negative\" and \"positive\"");
    } else if (pair) {
        // A bad side does not end the loop, so mistakes in both sides are reported in one run.
        for (const char* side : {"negative", "positive"}) {
            const std::string at = JsonReader::child(path, side);
            if (!j.contains(side) || !j[side].is_string()) {
                r.error(at, "must be a button source such as \"key:a\"");
                continue;
            }
            std::string why;
            if (auto b = parseButtonSource(j[side].get<std::string>(), why))
                (std::string_view(side) == "negative" ? src.negative : src.positive) = *b;
            else
                r.error(at, why);
        }
        src.kind = AxisSource::Kind::Buttons;
    } else if (!j["axis"].is_string()) {
        r.error(JsonReader::child(path, "axis"), "must be a text such as \"pad:leftx\" or \"mouse:x\"");
    } else {
        // The mouse names must match exactly, and a pad axis is whatever SDL recognises after the
        // four characters of "pad:".
        const std::string text = j["axis"].get<std::string>();
        if (text == "mouse:x") src.kind = AxisSource::Kind::MouseX;
        else if (text == "mouse:y") src.kind = AxisSource::Kind::MouseY;
        else if (text == "mouse:wheel") src.kind = AxisSource::Kind::MouseWheel;
        else if (text.rfind("pad:", 0) == 0) {
            SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(text.substr(4).c_str());
            if (a == SDL_CONTROLLER_AXIS_INVALID)
                r.error(JsonReader::child(path, "axis"), "unknown pad axis " + inQuotes(text.substr(4)) +
                                                             " (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
            // These are filled in even after an unknown name was reported; the error count check
            // below then throws the source away.
            src.kind = AxisSource::Kind::GamepadAxis;
            src.code = a;
        } else {
            r.error(JsonReader::child(path, "axis"), "unknown axis " + inQuotes(text) + " (pad:NAME, mouse:x, mouse:y, mouse:wheel)");
        }
    }
    // The single exit for the mistakes found above. A half-filled source never leaves this
    // function.
    if (r.errorCount() != before) return std::nullopt;
    return src;
}

}  // namespace

// Splits at the first colon and resolves the name by its device: "pad:righttrigger" becomes device
// "pad" and name "righttrigger". On failure it fills `error` with a message that has no document
// path, which the caller adds; on success `error` is left untouched.
std::optional<ButtonSource> parseButtonSource(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "button source " + inQuotes(text) + " needs a device: key:, mouse:, pad: or touch:";
        return std::nullopt;
    }
    const std::string_view device = text.substr(0, colon);
    const std::string name(text.substr(colon + 1));
    ButtonSource src;
    // Kept exactly as written. The defaulted comparison includes it, so two sources with the same
    // device and code but different spelling are not equal.
    src.text = std::string(text);
    if (device == "key") {
        auto k = keyFromName(name);
        if (!k) {
            error = "unknown key " + inQuotes(name);
            return std::nullopt;
        }
        src.device = ButtonSource::Device::Key;
        src.code = *k;
    } else if (device == "mouse") {
        src.device = ButtonSource::Device::Mouse;
        if (name == "left") src.code = static_cast<int>(MouseButton::Left);
        else if (name == "middle") src.code = static_cast<int>(MouseButton::Middle);
        else if (name == "right") src.code = static_cast<int>(MouseButton::Right);
        else {
            error = "unknown mouse button " + inQuotes(name) + " (left, middle, right)";
            return std::nullopt;
        }
    } else if (device == "pad") {
        // A pad name may be a button or an axis, so both SDL tables are asked and the button wins.
        // "a" is found as a button; "righttrigger" is found only as an axis and then works as a
        // button through the default threshold of 0.5.
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) {
            src.device = ButtonSource::Device::GamepadButton;
            src.code = b;
        } else if (a != SDL_CONTROLLER_AXIS_INVALID) {
            src.device = ButtonSource::Device::GamepadAxis;
            src.code = a;
        } else {
            error = "unknown pad button " + inQuotes(name);
            return std::nullopt;
        }
    } else if (device == "touch") {
        if (name != "first") {
            error = "unknown touch source " + inQuotes(name) + " (first)";
            return std::nullopt;
        }
        // There is only one touch source, so `code` keeps its default of 0.
        src.device = ButtonSource::Device::Touch;
    } else {
        error = "unknown device " + inQuotes(device) + " in " + inQuotes(text) + " (key, mouse, pad, touch)";
        return std::nullopt;
    }
    return src;
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view InputBindings::builtInText() { return kBuiltIn; }

const InputBindings& InputBindings::builtIn() {
    // Parsed once, on the first call, and shared from then on. The default options make both
    // sections required and leave `names` null, so the names in the text are not checked against
    // another table.
    static const InputBindings b = [] {
        ErrorList errors;
        Json doc;
        parseJson(kBuiltIn, "built-in bindings", doc, errors);
        auto parsed = fromJson(doc, JsonReader("built-in bindings", errors), {});
        // The text above is ours; a fault in it is a bug that the tests catch.
        return parsed ? *parsed : InputBindings{};
    }();
    return b;
}

// With `partial` set, an absent section leaves its map empty, and an absent dead zone leaves the
// struct's default of 0.2. The caller cannot tell that default from a value that was given, which
// is why overrideWith() takes a separate flag.
std::optional<InputBindings> InputBindings::fromJson(const json& doc, const JsonReader& r, const ReadOptions& how) {
    const size_t before = r.errorCount();
    // A result of 0 stops here, so the contents of a document in a format that was not accepted do
    // not add errors of their own.
    if (r.format(doc, {kFormat, true, how.oldSpelling}) == 0) return std::nullopt;
    std::vector<std::string_view> keys{"format", "deadZone", "buttons", "axes"};
    if (how.oldSpelling) keys.push_back("version");
    r.object(doc, "", keys);
    InputBindings out;
    if (doc.contains("deadZone")) {
        const json& dz = doc["deadZone"];
        // The type test comes first because get<double>() throws on a value that is not a number.
        // 0 is accepted and 1 is refused.
        if (!dz.is_number() || dz.get<double>() < 0 || dz.get<double>() >= 1)
            r.error("/deadZone", "must be a number from 0 up to (not including) 1");
        else
            out.deadZone = dz.get<float>();
    }
    for (const char* section : {"buttons", "axes"}) {
        const std::string path = JsonReader::child("", section);
        if (!doc.contains(section)) {
            if (!how.partial) r.error(path, "missing");
            continue;
        }
        if (!doc[section].is_object()) {
            r.error(path, "must be an object of names");
            continue;
        }
        const bool buttons = std::string_view(section) == "buttons";
        for (const auto& [name, list] : doc[section].items()) {
            // This path goes into the messages, so a mistake is reported at the entry where it
            // stands. An unknown name does not skip the entry; its list is still read and its own
            // mistakes are shown too.
            const std::string at = JsonReader::child(path, name);
            // A name the game never reads is almost always a typo; say so instead of ignoring it.
            if (how.names && !(buttons ? how.names->buttons.count(name) : how.names->axes.count(name)))
                r.error(at, std::string("no ") + (buttons ? "button" : "axis") + " of that name (known: see docs/controls.md)");
            if (!list.is_array()) {
                r.error(at, buttons ? "must be a list of sources such as [\"key:space\", \"pad:a\"]" : "must be a list of axis sources");
                continue;
            }
            if (buttons) {
                std::vector<ButtonSource> sources;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const std::string item = JsonReader::child(at, i);
                    std::string why;
                    if (!list[i].is_string()) r.error(item, "must be a text such as \"key:space\"");
                    else if (auto src = parseButtonSource(list[i].get<std::string>(), why)) sources.push_back(*src);
                    else r.error(item, why);
                }
                // An empty list is stored as an entry without sources. In a player's copy that
                // matters, since it replaces the default list and so unbinds the name.
                out.buttons.emplace(name, std::move(sources));
            } else {
                std::vector<AxisSource> sources;
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (auto src = parseAxisSource(list[i], JsonReader::child(at, i), r)) sources.push_back(*src);
                out.axes.emplace(name, std::move(sources));
            }
        }
    }
    // Bad items were left out of the lists above, so the tables may be incomplete at this point.
    // Returning nothing keeps such a table from being used.
    if (r.errorCount() != before) return std::nullopt;
    return out;
}

// Lists are replaced, not merged: a user entry "Jump": ["key:j"] drops both "key:space" and
// "pad:a". Names this table lacks are added. The dead zone needs its flag because a user table
// that gave none still holds 0.2 and would overwrite a different value here.
void InputBindings::overrideWith(const InputBindings& user, bool userGaveDeadZone) {
    if (userGaveDeadZone) deadZone = user.deadZone;
    for (const auto& [name, list] : user.buttons) buttons[name] = list;
    for (const auto& [name, list] : user.axes) axes[name] = list;
}

}  // namespace engine
