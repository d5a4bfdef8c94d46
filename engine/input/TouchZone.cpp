#include "engine/input/TouchZone.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

using nlohmann::json;

std::optional<TouchZone> TouchZone::fromJson(const json& j, std::string& error) {
    if (!j.is_object()) {
        error = "a touch zone is an object";
        return std::nullopt;
    }
    TouchZone z;
    auto text = [&](const char* field, std::string& out) {
        if (!j.contains(field)) return true;
        if (!j[field].is_string()) {
            error = std::string(field) + ": must be a text";
            return false;
        }
        out = j[field].get<std::string>();
        return true;
    };
    auto number = [&](const char* field, float& out) {
        if (!j.contains(field)) return true;
        if (!j[field].is_number()) {
            error = std::string(field) + ": must be a number";
            return false;
        }
        out = j[field].get<float>();
        return true;
    };
    auto flag = [&](const char* field, bool& out) {
        if (!j.contains(field)) return true;
        if (!j[field].is_boolean()) {
            error = std::string(field) + ": must be true or false";
            return false;
        }
        out = j[field].get<bool>();
        return true;
    };
    static const char* const known[] = {"name", "kind", "rect", "button", "axisX", "axisY", "radius",
                                        "sensitivity", "pressedImage", "releasedImage", "visible", "reporting"};
    for (const auto& [field, value] : j.items()) {
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return field == k; }) == std::end(known)) {
            error = field + ": unknown field";
            return std::nullopt;
        }
    }
    std::string kind;
    if (!text("name", z.name) || !text("kind", kind) || !text("button", z.button) || !text("axisX", z.axisX) ||
        !text("axisY", z.axisY) || !text("pressedImage", z.pressedImage) || !text("releasedImage", z.releasedImage) ||
        !number("radius", z.radius) || !number("sensitivity", z.sensitivity) || !flag("visible", z.visible) ||
        !flag("reporting", z.reporting))
        return std::nullopt;
    if (kind == "stick") z.kind = TouchZoneKind::Stick;
    else if (kind == "button") z.kind = TouchZoneKind::Button;
    else if (kind == "swipe") z.kind = TouchZoneKind::Swipe;
    else {
        error = "kind: must be \"stick\", \"button\" or \"swipe\"";
        return std::nullopt;
    }
    if (z.kind == TouchZoneKind::Button && z.button.empty()) {
        error = "button: a button zone needs the name of the button it presses";
        return std::nullopt;
    }
    const json* r = j.contains("rect") ? &j["rect"] : nullptr;
    if (!r || !r->is_array() || r->size() != 4 ||
        !std::all_of(r->begin(), r->end(), [](const json& v) { return v.is_number(); })) {
        error = "rect: must be [x, y, width, height] in 0..1 of the screen";
        return std::nullopt;
    }
    z.rect = {(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()};
    if (z.rect.w <= 0 || z.rect.h <= 0) {
        error = "rect: width and height must be above 0";
        return std::nullopt;
    }
    return z;
}

std::optional<std::vector<TouchZone>> touchZonesFromJson(const json& j, std::string& error) {
    if (!j.is_array()) {
        error = "/: touch zones are a list";
        return std::nullopt;
    }
    std::vector<TouchZone> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        std::string why;
        auto z = TouchZone::fromJson(j[i], why);
        if (!z) {
            error = "/" + std::to_string(i) + "/" + why;
            return std::nullopt;
        }
        out.push_back(std::move(*z));
    }
    return out;
}

}  // namespace engine
