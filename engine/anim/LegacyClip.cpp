/*
 * Loads clips from JSON and samples their keys at a given time. Loading runs from the file through
 * the document and each clip down to its key lists and events, with all messages going into the
 * result's error list. The outcome is all or nothing: a single error anywhere empties the clip
 * list. Sampling relies on the time order that loading enforces, and holds the first and last key
 * outside the keyed range.
 */
#include "engine/anim/LegacyClip.h"

#include "engine/anim/Bones.h"
#include "engine/anim/ControllerLoader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

constexpr int kLegacyFormat = 1;

template <class Key, class T, class Mix>
bool sampleKeys(const std::vector<Key>& keys, float t, T& out, Mix mix) {
    if (keys.empty()) return false;
    if (t <= keys.front().time) {
        out = keys.front().value;
        return true;
    }
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        // Two keys at the same time make a jump: with keys at 0, 1, 1 and 2, t = 1 gives the first
        // of the pair, and anything later blends from the second.
        if (t <= keys[i + 1].time) {
            float span = keys[i + 1].time - keys[i].time;
            out = mix(keys[i].value, keys[i + 1].value, span > 0 ? (t - keys[i].time) / span : 1.0f);
            return true;
        }
    }
    out = keys.back().value;
    return true;
}

Quat mixQuat(const Quat& a, const Quat& b, float w) {
    // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
    // take the shorter way round.
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, clamp01(w)));
}

Vec3 mixVec(const Vec3& a, const Vec3& b, float w) { return lerp(a, b, w); }

template <class Key>
void readKeys(JsonReader& r, const json& arr, const std::string& path, const char* valueKey, bool euler, float length,
              std::vector<Key>& out) {
    if (!r.array(arr, path)) return;
    // Starts below any valid time, so a first key at 0 passes the order check.
    float last = -1;
    for (size_t i = 0; i < arr.size(); ++i) {
        std::string p = JsonReader::child(path, i);
        if (!r.object(arr[i], p, {"time", valueKey})) continue;
        Key k;
        Vec3 v(0);
        bool ok = r.number(arr[i], p, "time", k.time, true);
        // The reader stands left of && so that it runs even when the time was bad, and both
        // mistakes are reported.
        ok = r.vec3(arr[i], p, valueKey, v, true) && ok;
        if (!ok) continue;
        if (k.time < 0 || k.time > length) {
            r.error(JsonReader::child(p, "time"), "key time must be between 0 and the clip's length");
            continue;
        }
        // Equal times are allowed; only a step back is an error. last moves on with accepted keys
        // only, so a key rejected for its time does not affect the check of the next one.
        if (k.time < last) {
            r.error(JsonReader::child(p, "time"), "keys must be in time order");
            continue;
        }
        last = k.time;
        // Chosen at compile time, because a Vec3 key could not take the quaternion assignment.
        if constexpr (std::is_same_v<Key, QuatKey>) k.value = euler ? fromEuler(v) : identityQuat();
        else k.value = v;
        out.push_back(k);
    }
}

void readClip(JsonReader& r, const json& j, const std::string& path, LegacyClip& c) {
    if (!r.object(j, path, {"length", "wrap", "speed", "position", "rotation", "bones", "events"})) return;
    // The length must be read before keys and events, which are checked against it. If it is
    // missing, they are checked against the clip's default of 1 second.
    if (r.number(j, path, "length", c.length, true) && !(c.length > 0))
        r.error(JsonReader::child(path, "length"), "length must be above 0 seconds");
    std::string wrap;
    if (r.string(j, path, "wrap", wrap)) {
        if (wrap == "once") c.wrap = WrapMode::Once;
        else if (wrap == "loop") c.wrap = WrapMode::Loop;
        else r.error(JsonReader::child(path, "wrap"), "unknown wrap \"" + wrap + "\" (expected once or loop)");
    }
    r.number(j, path, "speed", c.speed);
    if (auto it = j.find("position"); it != j.end())
        readKeys(r, *it, JsonReader::child(path, "position"), "value", false, c.length, c.position);
    if (auto it = j.find("rotation"); it != j.end())
        readKeys(r, *it, JsonReader::child(path, "rotation"), "euler", true, c.length, c.rotation);
    if (auto it = j.find("bones"); it != j.end()) {
        std::string bp = JsonReader::child(path, "bones");
        if (!it->is_object()) r.error(bp, "expected an object of key lists by bone name");
        else
            for (auto b = it->begin(); b != it->end(); ++b) {
                std::string p = JsonReader::child(bp, b.key());
                // Checked before c.bones[...] is touched, since that lookup creates an entry for
                // the name.
                if (!isStandardBone(b.key())) {
                    r.error(p, "unknown bone \"" + b.key() + "\"");
                    continue;
                }
                readKeys(r, b.value(), p, "euler", true, c.length, c.bones[b.key()]);
            }
    }
    if (auto it = j.find("events"); it != j.end()) {
        std::string ep = JsonReader::child(path, "events");
        if (r.array(*it, ep))
            for (size_t i = 0; i < it->size(); ++i) {
                std::string p = JsonReader::child(ep, i);
                const json& e = (*it)[i];
                if (!r.object(e, p, {"time", "op", "arg"})) continue;
                AnimEventDef ev;
                bool ok = r.number(e, p, "time", ev.time, true);
                ok = r.string(e, p, "op", ev.op, true) && ok;
                // A missing arg is fine and keeps the event; one that is present but unreadable
                // drops it.
                if (e.contains("arg") && !readEventArg(r, e, p, "arg", ev.arg)) ok = false;
                if (!ok) continue;
                if (ev.op.empty()) r.error(JsonReader::child(p, "op"), "an event needs an operation name");
                else if (ev.time < 0 || ev.time > c.length)
                    r.error(JsonReader::child(p, "time"), "event time must be between 0 and the clip's length");
                else c.events.push_back(std::move(ev));
            }
        // Events may stand in any order in the file, unlike keys. The stable sort keeps events
        // with equal times in their file order.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
    }
}

}  // namespace

bool LegacyClip::positionAt(float t, Vec3& out) const { return sampleKeys(position, t, out, mixVec); }
bool LegacyClip::rotationAt(float t, Quat& out) const { return sampleKeys(rotation, t, out, mixQuat); }
// False both for a bone the clip does not mention and for one with an empty key list.
bool LegacyClip::boneAt(const std::string& bone, float t, Quat& out) const {
    auto it = bones.find(bone);
    return it != bones.end() && sampleKeys(it->second, t, out, mixQuat);
}

LegacyClipFile loadLegacyClipsJson(const json& doc, const std::string& fileLabel) {
    LegacyClipFile res;
    JsonReader r(fileLabel, res.errors);
    r.guard([&] {
        // A format result of 0 ends the load here, before any other field is read.
        if (r.format(doc, {kLegacyFormat}) == 0) return;
        r.object(doc, "", {"format", "defaultClip", "playAutomatically", "clips"});
        r.string(doc, "", "defaultClip", res.defaultClip);
        r.boolean(doc, "", "playAutomatically", res.playAutomatically);
        auto it = doc.find("clips");
        if (it == doc.end()) r.error("/clips", "missing required field");
        else if (!it->is_object() || it->empty()) r.error("/clips", "expected an object with at least one clip by name");
        else
            for (auto c = it->begin(); c != it->end(); ++c) {
                LegacyClip clip;
                clip.name = c.key();
                // Comparing the error count before and after tells whether this clip was read
                // cleanly, as readClip returns nothing.
                size_t before = res.errors.size();
                readClip(r, c.value(), JsonReader::child("/clips", c.key()), clip);
                if (res.errors.size() == before) res.clips.push_back(std::move(clip));
            }
        // Checked only while there are no errors: a clip dropped for its own mistake would
        // otherwise also be reported as unknown.
        if (!res.defaultClip.empty() && res.errors.empty() &&
            std::none_of(res.clips.begin(), res.clips.end(),
                         [&](const LegacyClip& c) { return c.name == res.defaultClip; }))
            r.error("/defaultClip", "unknown clip \"" + res.defaultClip + "\"");
        // json objects iterate in sorted key order, so the fallback is the first name by sorting,
        // not the first one written in the file.
        if (res.defaultClip.empty() && !res.clips.empty()) res.defaultClip = res.clips.front().name;
    });
    if (!res.errors.empty()) res.clips.clear();
    return res;
}

LegacyClipFile loadLegacyClips(const std::filesystem::path& path) {
    LegacyClipFile res;
    json doc;
    // On failure the result holds the error and no clips, so ok() is false.
    if (!readJsonFile(path.string(), doc, res.errors)) return res;
    return loadLegacyClipsJson(doc, path.string());
}

}  // namespace engine
