#pragma once
// One on-screen control of the touch controls: a stick, a button or a swipe-to-look area.
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {

class JsonReader;

enum class TouchZoneKind { Stick, Button, Swipe };

// A rectangle in normalized screen coordinates: x, y of the top-left corner and the size, 0..1, with
// y from the top as the pointer's pixels are.
struct ZoneRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 n) const { return n.x >= x && n.x <= x + w && n.y >= y && n.y <= y + h; }
    friend bool operator==(const ZoneRect&, const ZoneRect&) = default;
};

struct TouchZone {
    std::string name;
    TouchZoneKind kind = TouchZoneKind::Button;
    ZoneRect rect;
    std::string button;                 // Button: the button it presses
    std::string axisX = "Horizontal";   // Stick and Swipe: the axes it moves
    std::string axisY = "Vertical";
    float radius = 0;          // Stick: knob travel as a fraction of screen height; 0 = half the rect's smaller side
    float sensitivity = 0.1f;  // Swipe: axis units per pixel of finger travel (as the mouse's 0.1)
    std::string pressedImage;
    std::string releasedImage;
    bool visible = true;
    bool reporting = true;  // false: the zone ignores fingers and keeps its button and axes quiet

    // Reads {"name", "kind": "stick"|"button"|"swipe", "rect": [x, y, w, h], ...}; fields as above.
    // Every mistake goes to `reader` under `path`; returns nothing when there was any.
    static std::optional<TouchZone> fromJson(const nlohmann::json& j, const JsonReader& reader, const std::string& path);
};

// Zones from a JSON array, the mistakes of every entry reported; nothing when there was any.
std::optional<std::vector<TouchZone>> touchZonesFromJson(const nlohmann::json& j, const JsonReader& reader);

}  // namespace engine
