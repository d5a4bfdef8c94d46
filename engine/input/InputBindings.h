#pragma once
// What drives each named virtual button and axis: the contents of data/input/bindings.json and of
// the player's own copy. docs/controls.md describes the file.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonReader;

// One thing that can press a button, written "device:name" in the file: "key:space", "mouse:left",
// "pad:a", "pad:righttrigger" (an axis past `threshold`), "touch:first" (the first finger down).
struct ButtonSource {
    enum class Device { Key, Mouse, GamepadButton, GamepadAxis, Touch };
    Device device = Device::Key;
    int code = 0;             // scancode, MouseButton, SDL game-controller button or axis
    float threshold = 0.5f;   // GamepadAxis only
    std::string text;         // as written, for messages
    friend bool operator==(const ButtonSource&, const ButtonSource&) = default;
};

// One thing that moves an axis: a pair of buttons ({"negative": "key:a", "positive": "key:d"}), a pad
// axis ({"axis": "pad:leftx"}) or the mouse ({"axis": "mouse:x", "scale": 0.1}). Mouse y and wheel
// are positive upward; pad sticks keep SDL's signs unless "invert" is set.
struct AxisSource {
    enum class Kind { Buttons, GamepadAxis, MouseX, MouseY, MouseWheel };
    Kind kind = Kind::Buttons;
    ButtonSource negative, positive;  // Buttons only
    int code = 0;                     // GamepadAxis only
    float scale = 1.0f;
    bool invert = false;
    friend bool operator==(const AxisSource&, const AxisSource&) = default;
};

struct InputBindings {
    static constexpr int kFormat = 1;

    float deadZone = 0.2f;  // pad sticks and triggers below this read 0
    std::map<std::string, std::vector<ButtonSource>, std::less<>> buttons;
    std::map<std::string, std::vector<AxisSource>, std::less<>> axes;

    // The defaults compiled into the game; data/input/bindings.json holds the same text.
    static const InputBindings& builtIn();
    static std::string_view builtInText();

    struct ReadOptions {
        bool partial = false;      // the player's copy: every section is optional
        bool oldSpelling = false;  // the player's copy may still name its format "version"
        // Names the file may use; any other button or axis name is taken for a typo.
        const InputBindings* names = nullptr;
    };
    // Reads a bindings document, reporting every mistake to `reader`; returns nothing when there
    // was any.
    static std::optional<InputBindings> fromJson(const nlohmann::json& doc, const JsonReader& reader, const ReadOptions& how);

    // The player's entries replace whole entries of the same name; the rest stay.
    void overrideWith(const InputBindings& user, bool userGaveDeadZone);

    friend bool operator==(const InputBindings&, const InputBindings&) = default;
};

std::optional<ButtonSource> parseButtonSource(std::string_view text, std::string& error);

}  // namespace engine
