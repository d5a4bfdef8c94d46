/*
 * Builds an AnimatorController from a parsed JSON document, filling one shared controller section
 * by section. Parameters and clips are read before layers, because motions, conditions and speed
 * parameters are stored as indices looked up by name in those earlier sections. Most faults are
 * added to the error list and reading goes on, so one run can report many mistakes. The controller
 * is handed out only if the run added no errors, which lets the read methods leave half-filled
 * entries behind after reporting a fault. The two static load functions wrap this in a result that
 * carries either a controller or errors.
 */
#include "engine/anim/ControllerLoader.h"

#include "engine/anim/Bones.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Keeps empty pieces so that readStateShell can report them: "A..B" gives "A", "", "B", and "A."
// gives "A", "". An input without dots comes back as a single piece.
std::vector<std::string> splitDots(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        // After a trailing dot, start equals s.size(), which substr accepts and answers with an
        // empty string instead of throwing.
        out.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

// Chooses the stored alternative from the JSON type, so 3 becomes an int and 3.0 a float. emplace
// switches out to that alternative first and the reader then writes straight into it.
bool readEventArg(const JsonReader& r, const json& obj, const std::string& path, const char* key, EventArg& out) {
    const json* f = r.field(obj, path, key);
    if (!f) return false;
    if (f->is_number_integer() && r.integer(obj, path, key, out.emplace<int>())) return true;
    if (f->is_number_float() && r.number(obj, path, key, out.emplace<float>())) return true;
    if (f->is_string()) return r.string(obj, path, key, out.emplace<std::string>());
    // A number that failed to read above also gets here, and this test keeps it from being told
    // that a number was expected.
    if (!f->is_number())
        r.error(JsonReader::child(path, key), "expected an integer, a number or a string, got " + JsonReader::typeWord(*f));
    // Undoes the emplace of a failed numeric read, so that out does not keep a half-read value.
    out = std::monostate{};
    return false;
}

ControllerLoader::ControllerLoader(const std::string& file, std::filesystem::path baseDir, ErrorList& errors)
    : r_(file, errors), baseDir_(std::move(baseDir)), errors_(errors), c_(std::make_shared<AnimatorController>()) {}

// Returns null if this run added an error. Errors already in the list do not count, since only the
// growth from the starting size is checked: 2 before and 2 after succeeds, 2 before and 3 after
// fails.
std::shared_ptr<AnimatorController> ControllerLoader::load(const json& doc) {
    size_t before = errors_.size();
    if (r_.format(doc, {AnimatorController::kFormatVersion}) == 0) return nullptr;
    r_.object(doc, "", {"format", "name", "parameters", "clips", "clipFiles", "layers"});
    r_.string(doc, "", "name", c_->name_);

    // The order of these sections matters. readLayer resolves parameter and clip names at once, so
    // a layer read earlier would report each of them as unknown.
    if (auto it = doc.find("parameters"); it != doc.end()) readParameters(*it, "/parameters");
    if (auto it = doc.find("clips"); it != doc.end()) readClips(r_, *it, "/clips");
    // Read after the inline clips, so when a file repeats an inline clip's name, the duplicate is
    // reported against the file. A bad entry is skipped and the remaining files are still read.
    if (auto it = doc.find("clipFiles"); it != doc.end() && r_.array(*it, "/clipFiles")) {
        for (size_t i = 0; i < it->size(); ++i) {
            std::string p = JsonReader::child("/clipFiles", i);
            if (!(*it)[i].is_string()) {
                r_.error(p, "expected a file name string");
                continue;
            }
            readClipFile((*it)[i].get<std::string>(), p);
        }
    }

    auto lit = doc.find("layers");
    if (lit == doc.end()) r_.error("/layers", "missing required field (a controller needs at least one layer)");
    else if (r_.array(*lit, "/layers")) {
        if (lit->empty()) r_.error("/layers", "a controller needs at least one layer");
        for (size_t i = 0; i < lit->size(); ++i) {
            LayerDef layer;
            readLayer((*lit)[i], JsonReader::child("/layers", i), layer);
            // Runs before the push, so a layer is compared with earlier ones and not with itself.
            // Empty names are left out of the comparison, otherwise two unnamed layers would also
            // be called duplicates.
            for (const auto& other : c_->layers_)
                if (!layer.name.empty() && other.name == layer.name)
                    r_.error(JsonReader::child(JsonReader::child("/layers", i), "name"),
                             "duplicate layer name " + inQuotes(layer.name));
            c_->layers_.push_back(std::move(layer));
        }
    }
    if (errors_.size() != before) return nullptr;
    return c_;
}

// A parameter's index is its position in parameters_, and parameterIndex_ maps its name to that
// position. Both must be updated together, because conditions and motions keep only the index.
void ControllerLoader::readParameters(const json& j, const std::string& path) {
    if (!r_.array(j, path)) return;
    for (size_t i = 0; i < j.size(); ++i) {
        std::string p = JsonReader::child(path, i);
        const json& e = j[i];
        if (!r_.object(e, p, {"name", "type", "default"})) continue;
        ParameterDef def;
        std::string type;
        // okName is remembered instead of skipping at once, so the type and default of a badly
        // named parameter are still checked before the entry is dropped further down.
        bool okName = r_.string(e, p, "name", def.name, true);
        if (okName && def.name.empty()) {
            r_.error(JsonReader::child(p, "name"), "a parameter name cannot be empty");
            okName = false;
        }
        // An entry without a usable type is never registered, so conditions or motions that name
        // it will report an unknown parameter as well.
        if (!r_.string(e, p, "type", type, true)) continue;
        if (type == "float") def.type = ParamType::Float;
        else if (type == "int") def.type = ParamType::Int;
        else if (type == "bool") def.type = ParamType::Bool;
        else if (type == "trigger") def.type = ParamType::Trigger;
        else {
            r_.error(JsonReader::child(p, "type"), "unknown parameter type " + inQuotes(type) +
                                                       " (expected float, int, bool or trigger)");
            continue;
        }
        // Each type reads its default into its own field, which is why the type has to be settled
        // first.
        if (e.contains("default")) {
            switch (def.type) {
                case ParamType::Float: r_.number(e, p, "default", def.defaultFloat); break;
                case ParamType::Int: r_.integer(e, p, "default", def.defaultInt); break;
                case ParamType::Bool: r_.boolean(e, p, "default", def.defaultBool); break;
                case ParamType::Trigger:
                    r_.error(JsonReader::child(p, "default"), "a trigger has no default (it starts unset)");
                    break;
            }
        }
        if (!okName) continue;
        // The first definition wins. Overwriting the map entry would make the name point at a
        // second parameter while the first one stayed in the list unreachable by name.
        if (c_->parameterIndex_.count(def.name)) {
            r_.error(JsonReader::child(p, "name"), "duplicate parameter " + inQuotes(def.name));
            continue;
        }
        // The size before the push is the new element's index: with two parameters stored, the
        // third gets 2. The name is used as the key before def is moved away.
        c_->parameterIndex_[def.name] = static_cast<int>(c_->parameters_.size());
        c_->parameters_.push_back(std::move(def));
    }
}

// Serves both the inline clips and the clip files, which share one name space in clipIndex_. The
// reader is passed in so that errors carry the label of the file the clip came from.
void ControllerLoader::readClips(JsonReader& r, const json& j, const std::string& path) {
    if (!j.is_object()) {
        r.error(path, "expected an object of clips by name");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string p = JsonReader::child(path, it.key());
        // Keys within one parsed JSON object are unique, so this catches a name used both inline
        // and in a clip file, or in two clip files, or a file listed twice.
        if (c_->clipIndex_.count(it.key())) {
            r.error(p, "duplicate clip " + inQuotes(it.key()));
            continue;
        }
        AnimationClip clip;
        clip.name = it.key();
        // Kept even when faulty: the file fails anyway, and states naming it should not add
        // "unknown clip" noise on top of the real mistake.
        readClip(r, it.value(), p, clip);
        c_->clipIndex_[clip.name] = static_cast<int>(c_->clips_.size());
        c_->clips_.push_back(std::move(clip));
    }
}

// Used for clips and for states. The list is optional and may be in any time order. A faulty event
// is reported and dropped while the others are kept.
void ControllerLoader::readEvents(JsonReader& r, const json& obj, const std::string& path,
                                  std::vector<AnimEventDef>& out) {
    auto it = obj.find("events");
    if (it == obj.end()) return;
    std::string ep = JsonReader::child(path, "events");
    if (!r.array(*it, ep)) return;
    for (size_t i = 0; i < it->size(); ++i) {
        std::string p = JsonReader::child(ep, i);
        const json& e = (*it)[i];
        if (!r.object(e, p, {"t", "op", "arg"})) continue;
        AnimEventDef ev;
        bool ok = r.number(e, p, "t", ev.time, true);
        // The read stands before && ok so that it runs even when the time was bad, and both
        // mistakes are reported in one go.
        ok = r.string(e, p, "op", ev.op, true) && ok;
        // Both ends are allowed, so 0 and 1 pass and 1.2 does not. The test waits for ok because
        // ev.time means nothing after a failed read.
        if (ok && (ev.time < 0 || ev.time > 1)) {
            r.error(JsonReader::child(p, "t"), "event time must be normalized, between 0 and 1");
            ok = false;
        }
        if (ok && ev.op.empty()) {
            r.error(JsonReader::child(p, "op"), "an event needs an operation name");
            ok = false;
        }
        if (e.contains("arg") && !readEventArg(r, e, p, "arg", ev.arg)) ok = false;
        if (ok) out.push_back(std::move(ev));
    }
    // The sort is stable, so events at the same time keep their file order: A at 0.5, B at 0.2, C
    // at 0.5 becomes B, A, C.
    std::stable_sort(out.begin(), out.end(), [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
}

// Fills clip in place and carries on after most faults. There is no success flag: the caller
// stores the clip anyway and the error list decides the outcome.
void ControllerLoader::readClip(JsonReader& r, const json& j, const std::string& path, AnimationClip& clip) {
    if (!r.object(j, path, {"length", "loop", "rootMotion", "bones", "events"})) return;
    if (r.number(j, path, "length", clip.length, true) && !(clip.length > 0))
        r.error(JsonReader::child(path, "length"), "length must be above 0 seconds");
    r.boolean(j, path, "loop", clip.loop);

    if (auto it = j.find("rootMotion"); it != j.end()) {
        std::string rp = JsonReader::child(path, "rootMotion");
        if (r.object(*it, rp, {"velocity", "turn", "keys"})) {
            // Set as soon as the block is an object, so a clip with an empty rootMotion block
            // still counts as having root motion.
            clip.hasRootMotion = true;
            r.vec3(*it, rp, "velocity", clip.velocity);
            r.number(*it, rp, "turn", clip.turn);
            if (auto kt = it->find("keys"); kt != it->end()) {
                std::string kp = JsonReader::child(rp, "keys");
                if (r.array(*kt, kp)) {
                    // Starts below the allowed range so that the first key can never be out of
                    // order. Equal times pass, since only a smaller time is refused: 0, 0.5, 0.5,
                    // 1 is accepted.
                    float last = -1;
                    for (size_t i = 0; i < kt->size(); ++i) {
                        std::string p = JsonReader::child(kp, i);
                        if (!r.object((*kt)[i], p, {"t", "velocity", "turn"})) continue;
                        RootMotionKey k;
                        if (!r.number((*kt)[i], p, "t", k.t, true)) continue;
                        r.vec3((*kt)[i], p, "velocity", k.velocity);
                        r.number((*kt)[i], p, "turn", k.turn);
                        if (k.t < 0 || k.t > 1) r.error(JsonReader::child(p, "t"), "key time must be between 0 and 1");
                        else if (k.t < last) r.error(JsonReader::child(p, "t"), "keys must be in time order");
                        // Follows the key just read, even a misplaced one. With 0, 0.6, 0.4, 0.5
                        // only the third key is reported, because 0.5 is then compared with 0.4.
                        last = k.t;
                        clip.rootKeys.push_back(k);
                    }
                }
            }
        }
    }

    if (auto it = j.find("bones"); it != j.end()) {
        std::string bp = JsonReader::child(path, "bones");
        if (!it->is_object()) r.error(bp, "expected an object of key lists by bone name");
        else {
            for (auto b = it->begin(); b != it->end(); ++b) {
                std::string p = JsonReader::child(bp, b.key());
                // The message spells out the bone names by hand, so a change to what
                // isStandardBone accepts has to be repeated here.
                if (!isStandardBone(b.key())) {
                    r.error(p, "unknown bone " + inQuotes(b.key()) +
                                   " (bones: Hips, Spine, Head, LeftUpperArm, LeftLowerArm, RightUpperArm, "
                                   "RightLowerArm, LeftUpperLeg, LeftLowerLeg, RightUpperLeg, RightLowerLeg)");
                    continue;
                }
                if (!r.array(b.value(), p)) continue;
                // A bone the clip does not animate is left out of the object; naming it with an
                // empty list is an error.
                if (b.value().empty()) {
                    r.error(p, "a bone needs at least one key");
                    continue;
                }
                std::vector<BoneKey> keys;
                float last = -1;
                for (size_t i = 0; i < b.value().size(); ++i) {
                    std::string kp = JsonReader::child(p, i);
                    const json& kj = b.value()[i];
                    if (!r.object(kj, kp, {"t", "rotation"})) continue;
                    BoneKey k;
                    Vec3 euler(0);
                    // Time and rotation are both read before the key is judged, so a key with two
                    // faults reports both. A key missing either one is not stored and does not
                    // move last.
                    bool ok = r.number(kj, kp, "t", k.t, true);
                    ok = r.vec3(kj, kp, "rotation", euler, true) && ok;
                    if (!ok) continue;
                    if (k.t < 0 || k.t > 1) r.error(JsonReader::child(kp, "t"), "key time must be between 0 and 1");
                    else if (k.t < last) r.error(JsonReader::child(kp, "t"), "keys must be in time order");
                    last = k.t;
                    // The document gives three Euler angles, while the clip stores a quaternion.
                    k.rotation = fromEuler(euler);
                    keys.push_back(k);
                }
                clip.bones[b.key()] = std::move(keys);
            }
        }
    }
    readEvents(r, j, path, clip.events);
}

// Two places can be at fault here. Trouble with the reference itself is reported at path in the
// controller document, and trouble inside the clip file under that file's own name. Both end up in
// errors_, so either one fails the whole load.
void ControllerLoader::readClipFile(const std::string& rel, const std::string& path) {
    // This has to come before the join below, because baseDir_ / rel discards baseDir_ when rel is
    // an absolute path.
    if (!isSafeRelativePath(rel)) {
        r_.error(path, "clip file " + inQuotes(rel) + " must be a relative path inside the controller's folder");
        return;
    }
    std::string full = (baseDir_ / rel).string();
    json doc;
    // Collected separately so that the message naming the controller's entry comes first and the
    // details from reading the file follow it.
    ErrorList fileErrors;
    if (!readJsonFile(full, doc, fileErrors)) {
        r_.error(path, "cannot read clip file " + inQuotes(rel));
        errors_.append(fileErrors);
        return;
    }
    // A second reader with the clip file's path as its label, writing to the same error list as
    // r_.
    JsonReader fr(full, errors_);
    if (fr.format(doc, {AnimatorController::kFormatVersion}) == 0) return;
    fr.object(doc, "", {"format", "clips"});
    auto it = doc.find("clips");
    if (it == doc.end()) {
        fr.error("/clips", "missing required field");
        return;
    }
    readClips(fr, *it, "/clips");
}

// Gives the index of a Float parameter, or -1 after reporting why not. An Int parameter is
// refused, not converted. Blend trees and state speed both use it, so the parameters must already
// be loaded.
int ControllerLoader::floatParameter(const json& j, const std::string& path) {
    if (!j.is_string()) {
        r_.error(path, "expected a parameter name");
        return -1;
    }
    std::string name = j.get<std::string>();
    int idx = c_->parameterIndex(name);
    if (idx < 0) {
        r_.error(path, "unknown parameter " + inQuotes(name));
        return -1;
    }
    if (c_->parameters_[idx].type != ParamType::Float) {
        r_.error(path, "parameter " + inQuotes(name) + " is " + paramTypeName(c_->parameters_[idx].type) +
                           ", a float is needed here");
        return -1;
    }
    return idx;
}

// A string names a single clip and an object describes a blend tree. Children of a tree can name
// only clips, so trees do not nest. An unresolved clip leaves -1 in the motion, next to an error
// that stops the controller from being returned.
void ControllerLoader::readMotion(const json& j, const std::string& path, Motion& m) {
    if (j.is_string()) {
        std::string name = j.get<std::string>();
        m.kind = MotionKind::Clip;
        m.clip = c_->clipIndex(name);
        if (m.clip < 0) r_.error(path, "unknown clip " + inQuotes(name));
        return;
    }
    if (!r_.object(j, path, {"blend", "parameter", "parameters", "children"})) return;
    std::string blend;
    if (!r_.string(j, path, "blend", blend, true)) return;
    // Decides which spelling applies from here on: a 1d tree takes "parameter" and a "threshold"
    // per child, a 2d tree takes "parameters" and a "position" per child. The comma in the 2d
    // branches sets it together with the kind.
    bool twoD = false;
    if (blend == "1d") m.kind = MotionKind::Blend1D;
    else if (blend == "2dSimpleDirectional") m.kind = MotionKind::Blend2DSimpleDirectional, twoD = true;
    else if (blend == "2dFreeform") m.kind = MotionKind::Blend2DFreeform, twoD = true;
    else {
        r_.error(JsonReader::child(path, "blend"),
                 "unknown blend tree kind " + inQuotes(blend) + " (expected 1d, 2dSimpleDirectional or 2dFreeform)");
        return;
    }
    if (!twoD) {
        if (!j.contains("parameter")) r_.error(JsonReader::child(path, "parameter"), "missing required field");
        else m.paramX = floatParameter(j["parameter"], JsonReader::child(path, "parameter"));
        // The key list above has to allow both spellings, as the kind is not known until "blend"
        // has been read. The one that does not fit the kind is reported here.
        if (j.contains("parameters"))
            r_.error(JsonReader::child(path, "parameters"), "a 1d blend tree takes one \"parameter\"");
    } else {
        std::string pp = JsonReader::child(path, "parameters");
        if (!j.contains("parameters")) r_.error(pp, "missing required field");
        else if (!j["parameters"].is_array() || j["parameters"].size() != 2)
            r_.error(pp, "expected two parameter names [x, y]");
        else {
            // The first name drives x and the second y, so their order in the document matters.
            m.paramX = floatParameter(j["parameters"][0], JsonReader::child(pp, 0));
            m.paramY = floatParameter(j["parameters"][1], JsonReader::child(pp, 1));
        }
        if (j.contains("parameter"))
            r_.error(JsonReader::child(path, "parameter"), "a 2d blend tree takes two \"parameters\"");
    }
    std::string cp = JsonReader::child(path, "children");
    auto it = j.find("children");
    if (it == j.end()) {
        r_.error(cp, "missing required field");
        return;
    }
    if (!r_.array(*it, cp)) return;
    if (it->empty()) r_.error(cp, "a blend tree needs at least one child");
    for (size_t i = 0; i < it->size(); ++i) {
        std::string p = JsonReader::child(cp, i);
        const json& cj = (*it)[i];
        if (!r_.object(cj, p, {"clip", twoD ? "position" : "threshold"})) continue;
        BlendChild child;
        std::string clipName;
        bool ok = r_.string(cj, p, "clip", clipName, true);
        if (ok) {
            child.clip = c_->clipIndex(clipName);
            if (child.clip < 0) r_.error(JsonReader::child(p, "clip"), "unknown clip " + inQuotes(clipName));
        }
        if (twoD) r_.vec2(cj, p, "position", child.position, true);
        else r_.number(cj, p, "threshold", child.threshold, true);
        // Stored even if its clip is unknown, so that the sort or the position check below still
        // covers it.
        m.children.push_back(child);
    }
    if (!twoD) {
        // Leaves the children in rising threshold order however the file lists them: 3, 0, 1.5
        // becomes 0, 1.5, 3. Children with equal thresholds keep their file order.
        std::stable_sort(m.children.begin(), m.children.end(),
                         [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    } else {
        // Compares each pair once and reports the later child of a pair closer than 0.00001. Three
        // children on one spot therefore give three errors. 2d children are not sorted.
        for (size_t a = 0; a < m.children.size(); ++a)
            for (size_t b = a + 1; b < m.children.size(); ++b)
                if (glm::length(m.children[a].position - m.children[b].position) < 1e-5f)
                    r_.error(JsonReader::child(cp, b), "two children of a 2d blend tree share a position");
    }
}

// Reads a state except for its transitions. Those may name states further down the list, so
// readLayer reads them in a second pass. Of the layer, only the name is used here, as the first
// part of the state's full name.
void ControllerLoader::readStateShell(const json& j, const std::string& path, const LayerDef& layer, StateDef& s) {
    if (!r_.object(j, path, {"name", "machine", "tag", "speed", "speedParameter", "motion", "events", "transitions"}))
        return;
    std::string machine;
    if (r_.string(j, path, "name", s.shortName, true) && s.shortName.empty())
        r_.error(JsonReader::child(path, "name"), "a state name cannot be empty");
    r_.string(j, path, "machine", machine);
    r_.string(j, path, "tag", s.tag);
    r_.number(j, path, "speed", s.speed);
    if (j.contains("speedParameter"))
        s.speedParameter = floatParameter(j["speedParameter"], JsonReader::child(path, "speedParameter"));

    // The path runs layer, machines, state. Layer "Base", machine "Move.Ground" and name "Run"
    // give the full name "Base.Move.Ground.Run"; without a machine it is "Base.Run".
    std::vector<std::string> segs{layer.name};
    if (!machine.empty())
        for (auto& m : splitDots(machine)) {
            if (m.empty()) r_.error(JsonReader::child(path, "machine"), "empty machine name in " + inQuotes(machine));
            segs.push_back(m);
        }
    segs.push_back(s.shortName);
    s.fullName.clear();
    for (size_t i = 0; i < segs.size(); ++i) s.fullName += (i ? "." : "") + segs[i];
    // Stores each tail of the full name, longest first. For the example above:
    // "Base.Move.Ground.Run", "Move.Ground.Run", "Ground.Run", "Run".
    for (size_t k = 0; k < segs.size(); ++k) {
        std::string suffix;
        for (size_t i = k; i < segs.size(); ++i) suffix += (i > k ? "." : "") + segs[i];
        s.nameSuffixes.push_back(suffix);
    }
    if (auto it = j.find("motion"); it != j.end()) readMotion(*it, JsonReader::child(path, "motion"), s.motion);
    readEvents(r_, j, path, s.events);
}

// Turns a state name into its index in this layer, or -1 after reporting an error. It can see only
// states already in the layer, so it must not be called before readLayer has added them all.
int ControllerLoader::resolveState(const LayerDef& layer, const std::string& name, const std::string& path) {
    int found = -1, count = 0;
    // The scan goes on after the first match, because a short name may fit several states. Picking
    // the first would make the target depend on file order.
    for (int i = 0; i < static_cast<int>(layer.states.size()); ++i)
        if (layer.states[i].isName(name)) {
            if (found < 0) found = i;
            ++count;
        }
    if (found < 0) {
        r_.error(path, "unknown state " + inQuotes(name) + " in layer " + inQuotes(layer.name));
        return -1;
    }
    if (count > 1) {
        r_.error(path, "state name " + inQuotes(name) + " is ambiguous in layer " + inQuotes(layer.name) +
                           "; use the full name");
        return -1;
    }
    return found;
}

// Returns true only if no error was added after the key check, and callers store t only then. A
// target is an index into the same layer, so a transition cannot lead to another layer.
bool ControllerLoader::readTransition(const json& j, const std::string& path, const LayerDef& layer, bool anyState,
                                      Transition& t) {
    // Both lists are named locals so that their backing arrays are still alive during the call
    // below; the conditional expression copies only the list handle.
    std::initializer_list<std::string_view> stateKeys = {"to", "conditions", "hasExitTime", "exitTime", "duration",
                                                         "offset"};
    std::initializer_list<std::string_view> anyKeys = {"to",       "conditions", "hasExitTime",        "exitTime",
                                                       "duration", "offset",     "canTransitionToSelf"};
    if (!r_.object(j, path, anyState ? anyKeys : stateKeys)) return false;
    size_t before = errors_.size();
    std::string to;
    if (r_.string(j, path, "to", to, true)) t.target = resolveState(layer, to, JsonReader::child(path, "to"));
    r_.boolean(j, path, "hasExitTime", t.hasExitTime);
    // The range is tested only when a value was read, so an absent field keeps its default. Only
    // negative values are refused, so an exit time of 1.5 passes.
    if (r_.number(j, path, "exitTime", t.exitTime) && t.exitTime < 0)
        r_.error(JsonReader::child(path, "exitTime"), "exit time cannot be negative");
    if (r_.number(j, path, "duration", t.duration) && t.duration < 0)
        r_.error(JsonReader::child(path, "duration"), "duration cannot be negative");
    r_.number(j, path, "offset", t.offset);
    if (anyState) r_.boolean(j, path, "canTransitionToSelf", t.canTransitionToSelf);

    if (auto it = j.find("conditions"); it != j.end()) {
        std::string cp = JsonReader::child(path, "conditions");
        if (r_.array(*it, cp)) {
            for (size_t i = 0; i < it->size(); ++i) {
                std::string p = JsonReader::child(cp, i);
                const json& cj = (*it)[i];
                if (!r_.object(cj, p, {"parameter", "mode", "threshold"})) continue;
                std::string pname, mode;
                if (!r_.string(cj, p, "parameter", pname, true)) continue;
                Condition c;
                c.parameter = c_->parameterIndex(pname);
                if (c.parameter < 0) {
                    r_.error(JsonReader::child(p, "parameter"), "unknown parameter " + inQuotes(pname));
                    continue;
                }
                // The parameter's type governs the rest of the condition: which modes are allowed,
                // whether the mode may be left out, and whether a threshold is needed or
                // forbidden.
                ParamType type = c_->parameters_[c.parameter].type;
                bool hasMode = r_.string(cj, p, "mode", mode, type != ParamType::Trigger);
                // Only a trigger can do without a mode, since "if" is the one mode it has. For
                // other types the condition is dropped.
                if (!hasMode) {
                    if (type != ParamType::Trigger) continue;
                    mode = "if";
                }
                std::string mp = JsonReader::child(p, "mode");
                auto bad = [&](const char* allowed) {
                    r_.error(mp, "mode " + inQuotes(mode) + " does not apply to " + paramTypeName(type) + " parameter " +
                                     inQuotes(pname) + " (use " + allowed + ")");
                };
                bool needsThreshold = false;
                // In these cases break leaves the switch with an accepted mode, while continue
                // goes on to the next condition. The continue has to stand outside bad, as a
                // lambda cannot steer the loop around it.
                switch (type) {
                    case ParamType::Float:
                        if (mode == "greater") c.mode = ConditionMode::Greater;
                        else if (mode == "less") c.mode = ConditionMode::Less;
                        else { bad("greater or less"); continue; }
                        needsThreshold = true;
                        break;
                    case ParamType::Int:
                        if (mode == "greater") c.mode = ConditionMode::Greater;
                        else if (mode == "less") c.mode = ConditionMode::Less;
                        else if (mode == "equals") c.mode = ConditionMode::Equals;
                        else if (mode == "notEquals") c.mode = ConditionMode::NotEquals;
                        else { bad("equals, notEquals, greater or less"); continue; }
                        needsThreshold = true;
                        break;
                    case ParamType::Bool:
                        if (mode == "if") c.mode = ConditionMode::If;
                        else if (mode == "ifNot") c.mode = ConditionMode::IfNot;
                        else { bad("if or ifNot"); continue; }
                        break;
                    case ParamType::Trigger:
                        if (mode == "if") c.mode = ConditionMode::If;
                        else { bad("if, or leave the mode out"); continue; }
                        break;
                }
                if (needsThreshold) {
                    if (type == ParamType::Int) {
                        // Read as an integer, then kept in the float field that both numeric types
                        // share. Whole numbers up to 16777216 are exact there.
                        int v = 0;
                        if (!r_.integer(cj, p, "threshold", v, true)) continue;
                        c.threshold = static_cast<float>(v);
                    } else if (!r_.number(cj, p, "threshold", c.threshold, true)) continue;
                } else if (cj.contains("threshold")) {
                    // A stray threshold is an error instead of being ignored, as it suggests the
                    // author took the parameter for a numeric one.
                    r_.error(JsonReader::child(p, "threshold"), "a " + std::string(paramTypeName(type)) +
                                                                    " condition takes no threshold");
                    continue;
                }
                t.conditions.push_back(c);
            }
        }
    }
    // Checked only when nothing else failed. A condition dropped for its own fault would otherwise
    // leave the list empty and bring up this second, misleading message.
    if (errors_.size() == before && t.conditions.empty() && !t.hasExitTime)
        r_.error(path, "a transition needs at least one condition or an exit time (it would fire every frame)");
    return errors_.size() == before;
}

// Works in a fixed order: state shells, then their transitions, then the any-state transitions and
// the default state. The last three resolve names against layer.states, so the shells must be
// complete first.
void ControllerLoader::readLayer(const json& j, const std::string& path, LayerDef& layer) {
    if (!r_.object(j, path, {"name", "weight", "ikPass", "blending", "defaultState", "states", "anyState"})) return;
    if (r_.string(j, path, "name", layer.name, true) && layer.name.empty())
        r_.error(JsonReader::child(path, "name"), "a layer name cannot be empty");
    if (r_.number(j, path, "weight", layer.defaultWeight) && (layer.defaultWeight < 0 || layer.defaultWeight > 1))
        r_.error(JsonReader::child(path, "weight"), "weight must be between 0 and 1");
    r_.boolean(j, path, "ikPass", layer.ikPass);
    std::string blending;
    if (r_.string(j, path, "blending", blending)) {
        if (blending == "override") layer.blending = LayerBlending::Override;
        else if (blending == "additive") layer.blending = LayerBlending::Additive;
        else r_.error(JsonReader::child(path, "blending"), "unknown blending " + inQuotes(blending) +
                                                                " (expected override or additive)");
    }

    std::string sp = JsonReader::child(path, "states");
    // Points into j, which outlives this call, so both passes walk the same array. It stays null
    // when the list is absent or not an array, and both passes are then skipped.
    const json* states = nullptr;
    if (auto it = j.find("states"); it != j.end() && r_.array(*it, sp)) states = &*it;
    if (states) {
        for (size_t i = 0; i < states->size(); ++i) {
            StateDef s;
            readStateShell((*states)[i], JsonReader::child(sp, i), layer, s);
            // Full names are compared, so two machines of a layer may each have an "Idle".
            for (const auto& other : layer.states)
                if (!s.shortName.empty() && other.fullName == s.fullName)
                    r_.error(JsonReader::child(JsonReader::child(sp, i), "name"),
                             "duplicate state " + inQuotes(s.fullName));
            // Pushed even when faulty, so that position i in the JSON array and in layer.states
            // stay the same. The second pass relies on this when it adds transitions to
            // layer.states[i].
            layer.states.push_back(std::move(s));
        }
        // Targets are resolved once every state of the layer is known, so order in the file is free.
        for (size_t i = 0; i < states->size(); ++i) {
            const json& sj = (*states)[i];
            // The first pass has already checked this entry, so it is passed over here without
            // another message.
            if (!sj.is_object()) continue;
            auto tit = sj.find("transitions");
            if (tit == sj.end()) continue;
            std::string tp = JsonReader::child(JsonReader::child(sp, i), "transitions");
            if (!r_.array(*tit, tp)) continue;
            for (size_t k = 0; k < tit->size(); ++k) {
                Transition t;
                if (readTransition((*tit)[k], JsonReader::child(tp, k), layer, false, t))
                    layer.states[i].transitions.push_back(std::move(t));
            }
        }
    }
    if (auto it = j.find("anyState"); it != j.end()) {
        std::string ap = JsonReader::child(path, "anyState");
        if (r_.array(*it, ap))
            for (size_t k = 0; k < it->size(); ++k) {
                Transition t;
                if (readTransition((*it)[k], JsonReader::child(ap, k), layer, true, t))
                    layer.anyStateTransitions.push_back(std::move(t));
            }
    }
    std::string def;
    // Without a default state the first one in the file is used. An unknown or ambiguous name
    // gives -1 along with an error.
    if (r_.string(j, path, "defaultState", def)) layer.defaultState = resolveState(layer, def, JsonReader::child(path, "defaultState"));
    else if (!layer.states.empty()) layer.defaultState = 0;
}

// Ends with either a controller and no errors, or errors and no controller. c stays null if the
// load gives up or does not run to its end.
ControllerLoadResult AnimatorController::loadJson(const nlohmann::json& doc, const std::string& fileLabel,
                                                  const std::filesystem::path& baseDir) {
    ControllerLoadResult res;
    std::shared_ptr<AnimatorController> c;
    JsonReader(fileLabel, res.errors).guard([&] { c = ControllerLoader(fileLabel, baseDir, res.errors).load(doc); });
    // These three steps settle the result. A controller is taken only from an error-free run, a
    // null one without any message gets a general error so that failure is never silent, and any
    // error clears the controller.
    if (res.errors.empty() && c) res.controller = std::move(c);
    if (res.controller == nullptr && res.errors.empty()) res.errors.add(fileLabel, "", "not a controller");
    if (!res.errors.empty()) res.controller.reset();
    return res;
}

// The controller's own folder becomes the base for its clip files. If the file cannot be read, the
// result holds the read errors and no controller.
ControllerLoadResult AnimatorController::loadFile(const std::filesystem::path& path) {
    ControllerLoadResult res;
    nlohmann::json doc;
    if (!readJsonFile(path.string(), doc, res.errors)) return res;
    return loadJson(doc, path.string(), path.parent_path());
}

}  // namespace engine
