/*
 * Turns JSON into touch zones, all or nothing. Each zone starts from the TouchZone defaults,
 * fields that are present overwrite them, and mistakes go to the reader while parsing continues,
 * so one run reports as many as it can. Success is judged by whether the reader's error count
 * grew. The list function applies the same rule over its entries.
 */
#include "engine/input/TouchZone.h"

#include "engine/core/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using nlohmann::json;

std::optional<TouchZone> TouchZone::fromJson(const json& j, const JsonReader& r, const std::string& path) {
    if (!j.is_object()) {
        r.error(path, "a touch zone is an object");
        return std::nullopt;
    }
    // The reader is shared by the whole list and may already hold errors of earlier entries, so
    // only growth from here on counts against this zone.
    const size_t before = r.errorCount();
    r.object(j, path, {"name", "kind", "rect", "button", "axisX", "axisY", "radius", "sensitivity", "pressedImage",
                       "releasedImage", "visible", "reporting"});
    TouchZone z;
    auto text = [&](const char* field, std::string& out) {
        if (!j.contains(field)) return;
        if (!j[field].is_string()) r.error(JsonReader::child(path, field), "must be a text");
        else out = j[field].get<std::string>();
    };
    // The range is checked as a double before narrowing: 1e39 is a valid JSON number but does not
    // fit a float. A missing field keeps its default.
    auto number = [&](const char* field, float& out) {
        if (!j.contains(field)) return;
        if (!j[field].is_number()) r.error(JsonReader::child(path, field), "must be a number");
        else if (std::fabs(j[field].get<double>()) > std::numeric_limits<float>::max())
            r.error(JsonReader::child(path, field), "the number " + j[field].dump() + " is too large");
        else out = j[field].get<float>();
    };
    auto flag = [&](const char* field, bool& out) {
        if (!j.contains(field)) return;
        if (!j[field].is_boolean()) r.error(JsonReader::child(path, field), "must be true or false");
        else out = j[field].get<bool>();
    };
    std::string kind;
    text("name", z.name);
    text("kind", kind);
    text("button", z.button);
    text("axisX", z.axisX);
    text("axisY", z.axisY);
    text("pressedImage", z.pressedImage);
    text("releasedImage", z.releasedImage);
    number("radius", z.radius);
    number("sensitivity", z.sensitivity);
    flag("visible", z.visible);
    flag("reporting", z.reporting);
    // The kind has no default here: a missing one leaves the text empty and ends in the error
    // below, although TouchZone itself starts as a button.
    if (kind == "stick") z.kind = TouchZoneKind::Stick;
    else if (kind == "button") z.kind = TouchZoneKind::Button;
    else if (kind == "swipe") z.kind = TouchZoneKind::Swipe;
    else r.error(JsonReader::child(path, "kind"), "must be \"stick\", \"button\" or \"swipe\"");
    if (kind == "button" && z.button.empty())
        r.error(JsonReader::child(path, "button"), "a button zone needs the name of the button it presses");
    // The const operator[] of the JSON library must not be used with a missing key, hence the
    // contains() test first.
    const json* rect = j.contains("rect") ? &j["rect"] : nullptr;
    // The bound keeps the float conversions below in range; it does not hold values to 0..1, so a
    // rect may reach past the screen edge.
    const auto fits = [](const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= 1e6; };
    if (!rect || !rect->is_array() || rect->size() != 4 || !std::all_of(rect->begin(), rect->end(), fits)) {
        r.error(JsonReader::child(path, "rect"), "must be [x, y, width, height] in 0..1 of the screen");
    } else {
        z.rect = {(*rect)[0].get<float>(), (*rect)[1].get<float>(), (*rect)[2].get<float>(), (*rect)[3].get<float>()};
        // Tested after the conversion to float, so a width such as 1e-50, which becomes 0, is
        // refused too.
        if (z.rect.w <= 0 || z.rect.h <= 0) r.error(JsonReader::child(path, "rect"), "width and height must be above 0");
    }
    if (r.errorCount() != before) return std::nullopt;
    return z;
}

std::optional<std::vector<TouchZone>> touchZonesFromJson(const json& j, const JsonReader& r) {
    if (!j.is_array()) {
        r.error("", "touch zones are a list");
        return std::nullopt;
    }
    const size_t before = r.errorCount();
    std::vector<TouchZone> out;
    // A bad entry does not stop the loop, so the mistakes of later entries are reported in the
    // same run. The partly filled list is dropped below.
    for (std::size_t i = 0; i < j.size(); ++i)
        if (auto z = TouchZone::fromJson(j[i], r, JsonReader::child("", i))) out.push_back(std::move(*z));
    if (r.errorCount() != before) return std::nullopt;
    return out;
}

}  // namespace engine
