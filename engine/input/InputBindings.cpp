#include "engine/input/InputBindings.h"

#include "engine/input/InputState.h"
#include "engine/input/KeyNames.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

constexpr std::string_view kBuiltIn = R"({
  "version": 1,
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

// JSON pointer escaping, so "Mouse X" and names with '/' give paths a designer can read.
std::string pathPart(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::optional<AxisSource> parseAxisSource(const json& j, const std::string& path, std::string& error) {
    if (!j.is_object()) {
        error = path + ": an axis source is an object such as {\"negative\": \"key:a\", \"positive\": \"key:d\"}";
        return std::nullopt;
    }
    for (const auto& [field, value] : j.items()) {
        if (field != "negative" && field != "positive" && field != "axis" && field != "scale" && field != "invert") {
            error = path + ": unknown field " + inQuotes(field);
            return std::nullopt;
        }
    }
    AxisSource src;
    if (j.contains("scale")) {
        if (!j["scale"].is_number()) {
            error = path + "/scale: must be a number";
            return std::nullopt;
        }
        src.scale = j["scale"].get<float>();
    }
    if (j.contains("invert")) {
        if (!j["invert"].is_boolean()) {
            error = path + "/invert: must be true or false";
            return std::nullopt;
        }
        src.invert = j["invert"].get<bool>();
    }
    const bool pair = j.contains("negative") || j.contains("positive");
    if (pair == j.contains("axis")) {
        error = path + ": give either \"axis\" or both \"negative\" and \"positive\"";
        return std::nullopt;
    }
    if (pair) {
        for (const char* side : {"negative", "positive"}) {
            if (!j.contains(side) || !j[side].is_string()) {
                error = path + "/" + side + ": must be a button source such as \"key:a\"";
                return std::nullopt;
            }
            std::string why;
            auto b = parseButtonSource(j[side].get<std::string>(), why);
            if (!b) {
                error = path + "/" + side + ": " + why;
                return std::nullopt;
            }
            (std::string_view(side) == "negative" ? src.negative : src.positive) = *b;
        }
        src.kind = AxisSource::Kind::Buttons;
        return src;
    }
    if (!j["axis"].is_string()) {
        error = path + "/axis: must be a text such as \"pad:leftx\" or \"mouse:x\"";
        return std::nullopt;
    }
    const std::string text = j["axis"].get<std::string>();
    if (text == "mouse:x") src.kind = AxisSource::Kind::MouseX;
    else if (text == "mouse:y") src.kind = AxisSource::Kind::MouseY;
    else if (text == "mouse:wheel") src.kind = AxisSource::Kind::MouseWheel;
    else if (text.rfind("pad:", 0) == 0) {
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(text.substr(4).c_str());
        if (a == SDL_CONTROLLER_AXIS_INVALID) {
            error = path + "/axis: unknown pad axis " + inQuotes(text.substr(4)) +
                    " (leftx, lefty, rightx, righty, lefttrigger, righttrigger)";
            return std::nullopt;
        }
        src.kind = AxisSource::Kind::GamepadAxis;
        src.code = a;
    } else {
        error = path + "/axis: unknown axis " + inQuotes(text) + " (pad:NAME, mouse:x, mouse:y, mouse:wheel)";
        return std::nullopt;
    }
    return src;
}

}  // namespace

std::optional<ButtonSource> parseButtonSource(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "button source " + inQuotes(text) + " needs a device: key:, mouse:, pad: or touch:";
        return std::nullopt;
    }
    const std::string_view device = text.substr(0, colon);
    const std::string name(text.substr(colon + 1));
    ButtonSource src;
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
        src.device = ButtonSource::Device::Touch;
    } else {
        error = "unknown device " + inQuotes(device) + " in " + inQuotes(text) + " (key, mouse, pad, touch)";
        return std::nullopt;
    }
    return src;
}

std::string_view InputBindings::builtInText() { return kBuiltIn; }

const InputBindings& InputBindings::builtIn() {
    static const InputBindings b = [] {
        std::string error;
        auto parsed = fromJson(json::parse(kBuiltIn), false, error);
        // The text above is ours; a fault in it is a bug that the tests catch.
        return parsed ? *parsed : InputBindings{};
    }();
    return b;
}

std::optional<InputBindings> InputBindings::fromJson(const json& doc, bool partial, std::string& error) {
    if (!doc.is_object()) {
        error = "/: the bindings file must hold one JSON object";
        return std::nullopt;
    }
    for (const auto& [field, value] : doc.items()) {
        if (field != "version" && field != "deadZone" && field != "buttons" && field != "axes") {
            error = "/" + pathPart(field) + ": unknown field";
            return std::nullopt;
        }
    }
    if (!doc.contains("version") || !doc["version"].is_number_integer()) {
        error = "/version: missing or not a whole number (this game writes " + std::to_string(kVersion) + ")";
        return std::nullopt;
    }
    if (doc["version"].get<int>() > kVersion) {
        error = "/version: the file is version " + std::to_string(doc["version"].get<int>()) +
                ", newer than this game understands (" + std::to_string(kVersion) + ")";
        return std::nullopt;
    }
    InputBindings out;
    if (doc.contains("deadZone")) {
        const json& dz = doc["deadZone"];
        if (!dz.is_number() || dz.get<float>() < 0 || dz.get<float>() >= 1) {
            error = "/deadZone: must be a number from 0 up to (not including) 1";
            return std::nullopt;
        }
        out.deadZone = dz.get<float>();
    }
    for (const char* section : {"buttons", "axes"}) {
        if (!doc.contains(section)) {
            if (partial) continue;
            error = std::string("/") + section + ": missing";
            return std::nullopt;
        }
        if (!doc[section].is_object()) {
            error = std::string("/") + section + ": must be an object of names";
            return std::nullopt;
        }
    }
    if (doc.contains("buttons")) {
        for (const auto& [name, list] : doc["buttons"].items()) {
            const std::string path = "/buttons/" + pathPart(name);
            if (!list.is_array()) {
                error = path + ": must be a list of sources such as [\"key:space\", \"pad:a\"]";
                return std::nullopt;
            }
            std::vector<ButtonSource> sources;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = path + "/" + std::to_string(i);
                if (!list[i].is_string()) {
                    error = at + ": must be a text such as \"key:space\"";
                    return std::nullopt;
                }
                std::string why;
                auto src = parseButtonSource(list[i].get<std::string>(), why);
                if (!src) {
                    error = at + ": " + why;
                    return std::nullopt;
                }
                sources.push_back(*src);
            }
            out.buttons.emplace(name, std::move(sources));
        }
    }
    if (doc.contains("axes")) {
        for (const auto& [name, list] : doc["axes"].items()) {
            const std::string path = "/axes/" + pathPart(name);
            if (!list.is_array()) {
                error = path + ": must be a list of axis sources";
                return std::nullopt;
            }
            std::vector<AxisSource> sources;
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto src = parseAxisSource(list[i], path + "/" + std::to_string(i), error);
                if (!src) return std::nullopt;
                sources.push_back(*src);
            }
            out.axes.emplace(name, std::move(sources));
        }
    }
    return out;
}

void InputBindings::overrideWith(const InputBindings& user, bool userGaveDeadZone) {
    if (userGaveDeadZone) deadZone = user.deadZone;
    for (const auto& [name, list] : user.buttons) buttons[name] = list;
    for (const auto& [name, list] : user.axes) axes[name] = list;
}

}  // namespace engine
