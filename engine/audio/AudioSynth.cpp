/*
 * Turns a JSON description of tones, noises, note patterns and hit sequences into a clip.
 * readPlan() checks the whole description and flattens it into a Plan, where each Event is one
 * note that points by index to a Voice holding its timbre. No samples are made at that stage: the
 * clip keeps the plan, and when its samples are wanted render() adds every event into a zeroed
 * buffer. Mistakes are collected in the reader while parsing goes on, and a single one makes the
 * whole result a silent clip.
 */
#include "engine/audio/AudioSynth.h"

#include "engine/core/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

constexpr double kRate = AudioClip::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxClipSeconds = 120.0;
// Total seconds of individual notes a description may ask for; keeps a typo such as
// "repeat": 100000 from stalling a scene load.
constexpr double kMaxWorkSeconds = 1200.0;
// Short notes barely add to the work total: at 0.001 s each, 1.2 million of them would fit under
// kMaxWorkSeconds. The number of events therefore needs a limit of its own.
constexpr std::size_t kMaxEvents = 20000;

std::string fmtNum(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A JSON object being read: unknown keys are reported up front (a misspelt field is a designer's
// bug, not a default) and every problem goes to the reader with its JSON pointer. A getter that
// meets a problem reports it and answers a harmless value, so reading goes on; the caller checks
// the reader's error count before it turns what it read into sound.
class Obj {
public:
    Obj(const JsonReader& r, const json& j, std::string path, const std::vector<std::string_view>& allowed)
        : r_(r), j_(j), path_(std::move(path)), valid_(j.is_object()) {
        if (!valid_) r.error(path_, "must be an object");
        else r.object(j, path_, allowed);
    }

    bool valid() const { return valid_; }
    const std::string& path() const { return path_; }
    std::string at(std::string_view key) const { return JsonReader::child(path_, key); }
    bool has(const char* key) const { return valid_ && j_.contains(key); }
    // at() throws on an absent key, so callers check has() first.
    const json& raw(const char* key) const { return j_.at(key); }
    void fail(const std::string& path, const std::string& what) const { r_.error(path, what); }

    // A required number (no default) that is missing is reported and read as `lo`.
    double number(const char* key, std::optional<double> def, double lo, double hi) const {
        if (!has(key)) {
            if (!def && valid_) fail(at(key), "missing (a number is required)");
            return def.value_or(lo);
        }
        const json& v = j_.at(key);
        if (!v.is_number()) return fail(at(key), "must be a number"), def.value_or(lo);
        const double d = v.get<double>();
        // NaN compares false with both bounds and would slip through the range test, hence the
        // separate finite check.
        if (!std::isfinite(d) || d < lo || d > hi)
            return fail(at(key), "must be between " + fmtNum(lo) + " and " + fmtNum(hi) + " (got " + fmtNum(d) + ")"), def.value_or(lo);
        return d;
    }

    int integer(const char* key, int def, int lo, int hi) const {
        if (!has(key)) return def;
        const json& v = j_.at(key);
        if (!v.is_number_integer()) return fail(at(key), "must be a whole number"), def;
        // An unsigned value above INT64_MAX would turn negative when read as signed. It is pinned
        // to INT64_MAX, which fails the upper bound, and the message still prints the number as
        // written.
        const bool huge = v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
        const auto i = huge ? INT64_MAX : v.get<std::int64_t>();
        if (i < lo || i > hi)
            return fail(at(key), "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + " (got " + v.dump() + ")"), def;
        return static_cast<int>(i);
    }

    std::string choice(const char* key, const char* def, std::initializer_list<const char*> options) const {
        if (!has(key)) return def;
        const json& v = j_.at(key);
        std::string list;
        for (const char* o : options) list += (list.empty() ? "" : ", ") + std::string(o);
        if (!v.is_string()) return fail(at(key), "must be one of " + list), def;
        const auto s = v.get<std::string>();
        if (std::none_of(options.begin(), options.end(), [&](const char* o) { return s == o; }))
            return fail(at(key), "\"" + s + "\" is not one of " + list), def;
        return s;
    }

private:
    // Both references are borrowed, so an Obj must not outlive the reader or the JSON it was built
    // from.
    const JsonReader& r_;
    const json& j_;
    std::string path_;
    bool valid_;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// How one note sounds, shared by every note an element produces.
struct Voice {
    Wave wave = Wave::Sine;
    // The part of each period a square wave spends high; 0.5 gives equal halves.
    double duty = 0.5;
    double attack = 0.002;
    // Seconds, with two meanings. In the linear envelope it is the length of the closing fade; in
    // the exponential one it is the time to fall by 60 dB, where 0 means the rest of the note.
    double decay = 0.01;
    bool expEnvelope = false;
    bool expSweep = true;
    // Cutoffs in Hz; 0 leaves that filter out.
    double lowpass = 0, lowpassEnd = 0, highpass = 0;
    // Vibrato rate and depth are both in Hz, so the pitch swings by up to `vibratoDepth` on either
    // side.
    double vibratoRate = 0, vibratoDepth = 0;
    double pan = 0;
    std::uint32_t seed = 1;
};

// One sounding note: the unit the renderer works on.
struct Event {
    double start;
    double duration;
    // Start and end pitch in Hz. They are equal when there is no sweep and both 0 for noise.
    double f0, f1;
    double gain;
    // An index rather than a pointer, because the voice list still grows and may move while events
    // are being added.
    std::size_t voice;
    std::uint32_t seed;
};

struct Plan {
    int channels = 1;
    std::vector<Voice> voices;
    std::vector<Event> events;
    // Sum of all note lengths, overlaps included. It tracks rendering cost, which can be far more
    // than the clip's own length.
    double work = 0;

    // False, after reporting it once, when the element asks for more than a clip may hold.
    bool add(const Event& e, const JsonReader& r, const std::string& path) {
        // Leaves one second of slack past the limit, as a given "length" may cut the tail. A note
        // ending at 120.5 s passes here; readPlan() then accepts it with a length of 120 and
        // refuses it without one.
        if (e.start + e.duration > kMaxClipSeconds + 1.0 || events.size() >= kMaxEvents) {
            r.error(path, "asks for more sound than a clip may hold (" + fmtNum(kMaxClipSeconds) + " s)");
            return false;
        }
        work += e.duration;
        if (work > kMaxWorkSeconds) {
            r.error(path, "asks for too many notes to synthesize");
            return false;
        }
        events.push_back(e);
        return true;
    }
};

Wave parseWave(const Obj& o, const char* def) {
    const auto w = o.choice("wave", def, {"sine", "square", "saw", "triangle"});
    if (w == "square") return Wave::Square;
    if (w == "saw") return Wave::Saw;
    if (w == "triangle") return Wave::Triangle;
    // choice() has already replaced an unknown name with the default and reported it, so no error
    // is needed here.
    return Wave::Sine;
}

Voice parseVoice(const Obj& o, bool noise) {
    Voice v;
    v.wave = noise ? Wave::Noise : parseWave(o, "sine");
    v.duty = o.number("duty", 0.5, 0.01, 0.99);
    v.attack = o.number("attack", 0.002, 0.0, 60.0);
    // Must be read before "decay", whose default depends on it: 0 for exp, 0.01 s for linear.
    v.expEnvelope = o.choice("envelope", "linear", {"linear", "exp"}) == "exp";
    v.decay = o.number("decay", v.expEnvelope ? 0.0 : 0.01, 0.0, 60.0);
    v.expSweep = o.choice("sweep", "exp", {"exp", "linear"}) == "exp";
    v.lowpass = o.number("lowpass", 0.0, 0.0, 20000.0);
    v.lowpassEnd = o.number("lowpassEnd", v.lowpass, 0.0, 20000.0);
    if (o.has("lowpassEnd") && v.lowpass == 0.0) o.fail(o.at("lowpassEnd"), "needs \"lowpass\" as its starting cutoff");
    v.highpass = o.number("highpass", 0.0, 0.0, 20000.0);
    v.vibratoRate = o.number("vibratoRate", 0.0, 0.0, 100.0);
    v.vibratoDepth = o.number("vibratoDepth", 0.0, 0.0, 5000.0);
    v.pan = o.number("pan", 0.0, -1.0, 1.0);
    // Unsigned arithmetic wraps, so the product may overflow. The multiplier is odd, which keeps
    // different seeds different after the wrap.
    v.seed = static_cast<std::uint32_t>(o.integer("seed", 1, 0, 1 << 30)) * 2654435761u + 12345u;
    return v;
}

// "C4", "F#3", "Bb2" -> Hz.
std::optional<double> noteFrequency(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Semitones above C, indexed by letter from A. Octaves are counted from C, so A and B carry
    // the highest values.
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semi = kSemis[letter - 'A'];
    std::size_t i = 1;
    // The accidental moves the note by one semitone and consumes its character only when present.
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) semi += s[i++] == '#' ? 1 : -1;
    if (i >= s.size()) return std::nullopt;
    bool neg = false;
    if (s[i] == '-') { neg = true; ++i; }
    // Exactly one digit must remain, so "C", "C10" and "C4x" are all refused.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    const int octave = (neg ? -1 : 1) * (s[i] - '0');
    // A4 gives 12 * 5 + 9 = 69 and so 440 Hz; C4 gives 60, about 261.63 Hz; F#3 gives 12 * 4 + 6 =
    // 54, about 185 Hz.
    const int midi = 12 * (octave + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Reads the element and everything the same object asks of the element list it sits in. An
// element with a mistake is read to its end, for the messages, but adds no notes.
class Parser {
public:
    Parser(Plan& plan, const JsonReader& r) : plan_(plan), r_(r) {}

    void element(const json& j, const std::string& path) {
        if (!j.is_object()) return r_.error(path, "must be an object");
        if (!j.contains("type")) return r_.error(JsonReader::child(path, "type"), "missing (tone, noise, pattern or sequence)");
        const json& t = j.at("type");
        // A type that is not a string becomes empty and falls through to the last message below.
        const std::string type = t.is_string() ? t.get<std::string>() : std::string();
        if (type == "tone") tone(j, path);
        else if (type == "noise") noise(j, path);
        else if (type == "pattern") pattern(j, path);
        else if (type == "sequence") sequence(j, path);
        else r_.error(JsonReader::child(path, "type"), "must be tone, noise, pattern or sequence");
    }

private:
    struct Repeat {
        double start;
        int count;
        // Empty when not given. Each kind of element then repeats end to end, using its own length
        // as the interval.
        std::optional<double> interval;
    };

    static Repeat repeatOf(const Obj& o) {
        Repeat r;
        r.start = o.number("start", 0.0, 0.0, kMaxClipSeconds);
        r.count = o.integer("repeat", 1, 1, 10000);
        if (o.has("interval")) r.interval = o.number("interval", std::nullopt, 0.001, kMaxClipSeconds);
        return r;
    }

    // A single note's shape as a tone or noise object describes it (also used for sequence hits).
    struct Shot {
        std::size_t voice;
        double duration, f0, f1, gain;
    };

    Shot shot(const Obj& o, bool noise) {
        Shot s;
        s.duration = o.number("duration", std::nullopt, 0.001, kMaxClipSeconds);
        if (noise) {
            // Noise has no pitch; render() tests for a zero start frequency before dividing by it.
            s.f0 = s.f1 = 0;
        } else {
            s.f0 = o.number("freq", std::nullopt, 1.0, 20000.0);
            // Defaults to the start pitch, which makes a constant tone.
            s.f1 = o.number("freqEnd", s.f0, 1.0, 20000.0);
        }
        s.gain = o.number("volume", 1.0, 0.0, 1.0);
        // The voice is added even if a field was wrong. It does no harm, since any reported error
        // discards the plan.
        plan_.voices.push_back(parseVoice(o, noise));
        s.voice = plan_.voices.size() - 1;
        return s;
    }

    void emit(const Shot& s, const Repeat& r, const std::string& path) {
        // A 0.25 s tone starting at 1 s with four repeats and no interval sounds at 1, 1.25, 1.5
        // and 1.75 s.
        const double every = r.interval.value_or(s.duration);
        // The repeat number becomes the event's seed, so repeated noise bursts differ. The loop
        // leaves at the first refusal, which keeps the message from being reported for every
        // remaining repeat.
        for (int i = 0; i < r.count; ++i)
            if (!plan_.add({r.start + every * i, s.duration, s.f0, s.f1, s.gain, s.voice, static_cast<std::uint32_t>(i)}, r_, path)) return;
    }

    void tone(const json& j, const std::string& path) {
        // Taken before the Obj is built, because its constructor already reports unknown keys and
        // those must block the notes too.
        const std::size_t before = r_.errorCount();
        const Obj e(r_, j, path, {"type", "start", "duration", "freq", "freqEnd", "volume", "repeat", "interval", "wave", "duty", "attack", "decay",
                                  "envelope", "sweep", "lowpass", "lowpassEnd", "highpass", "vibratoRate", "vibratoDepth", "pan"});
        const Shot s = shot(e, false);
        const Repeat r = repeatOf(e);
        if (r_.errorCount() == before) emit(s, r, path);
    }

    void noise(const json& j, const std::string& path) {
        const std::size_t before = r_.errorCount();
        const Obj e(r_, j, path, {"type", "start", "duration", "volume", "repeat", "interval", "seed", "attack", "decay", "envelope",
                                  "lowpass", "lowpassEnd", "highpass", "pan"});
        const Shot s = shot(e, true);
        const Repeat r = repeatOf(e);
        if (r_.errorCount() == before) emit(s, r, path);
    }

    void pattern(const json& j, const std::string& path) {
        const std::size_t before = r_.errorCount();
        const Obj e(r_, j, path, {"type", "start", "tempo", "step", "notes", "gate", "transpose", "volume", "repeat", "interval",
                                  "wave", "duty", "attack", "decay", "envelope", "lowpass", "highpass", "vibratoRate", "vibratoDepth", "pan"});
        const Repeat r = repeatOf(e);
        // Tempo is in beats per minute and "step" in beats: 120 with a step of 0.5 gives 0.25 s.
        const double stepLen = 60.0 / e.number("tempo", std::nullopt, 10.0, 1000.0) * e.number("step", 0.5, 0.01, 64.0);
        // The share of its slot a note sounds for. The slot itself keeps its full length, so a
        // lower gate shortens notes without changing the rhythm.
        const double gate = e.number("gate", 0.9, 0.05, 1.0);
        // Semitones as a frequency factor, 12 giving 2. It applies to named notes; numeric
        // frequencies are taken as written.
        const double transpose = std::pow(2.0, e.number("transpose", 0.0, -48.0, 48.0) / 12.0);
        const double gain = e.number("volume", 1.0, 0.0, 1.0);
        plan_.voices.push_back(parseVoice(e, false));
        const std::size_t voice = plan_.voices.size() - 1;

        if (!e.has("notes") || !e.raw("notes").is_array() || e.raw("notes").empty())
            return e.fail(e.at("notes"), "must be a non-empty array of notes such as \"C4\", \"F#3:2\", \"C4+E4\", \"-\" or frequencies");
        // One slot of the pattern: seconds from its start, length in steps, and the pitches that
        // sound together. A rest has no pitches, a chord has several.
        struct Note {
            double offset, steps;
            std::vector<double> freqs;
        };
        std::vector<Note> notes;
        double cursor = 0;
        const json& list = e.raw("notes");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string np = JsonReader::child(e.at("notes"), i);
            Note n{cursor, 1.0, {}};
            if (list[i].is_number()) {
                const double f = list[i].get<double>();
                if (!(f >= 1.0 && f <= 20000.0)) e.fail(np, "a frequency must be between 1 and 20000 Hz");
                else n.freqs.push_back(f);
            } else if (list[i].is_string()) {
                std::string s = list[i].get<std::string>();
                // The length belongs to the whole slot, so "C4+E4:2" holds both notes for two
                // steps.
                if (auto colon = s.find(':'); colon != std::string::npos) {
                    char* end = nullptr;
                    const std::string len = s.substr(colon + 1);
                    n.steps = std::strtod(len.c_str(), &end);
                    // strtod() must stop at the terminator, which refuses "2x". Writing the range
                    // as a negated test also refuses "nan", which strtod() accepts.
                    if (len.empty() || *end != '\0' || !(n.steps > 0.0 && n.steps <= 256.0)) {
                        e.fail(np, "\"" + s + "\": the length after ':' must be a number of steps above 0");
                        n.steps = 1.0;
                    }
                    s.resize(colon);
                }
                if (s != "-" && s != ".") {
                    std::size_t from = 0;
                    // The <= lets an empty last piece be examined. "C4+E4" yields two notes and
                    // then stops at 6, past its size of 5; "C4+" comes back with from = 3, finds
                    // an empty name and is reported.
                    while (from <= s.size()) {
                        const std::size_t plus = std::min(s.find('+', from), s.size());
                        const auto f = noteFrequency(std::string_view(s).substr(from, plus - from));
                        if (!f) {
                            e.fail(np, "\"" + list[i].get<std::string>() + "\" is not a note (use names like C4, F#3, Bb2, or \"-\" for a rest)");
                            break;
                        }
                        n.freqs.push_back(*f * transpose);
                        from = plus + 1;
                    }
                }
            } else {
                e.fail(np, "must be a note name or a frequency");
            }
            // Rests advance the cursor as well, so they take up time without adding a note.
            cursor += n.steps * stepLen;
            notes.push_back(std::move(n));
        }
        if (r_.errorCount() != before) return;
        // The natural interval is the full pattern including trailing rests, so the beat carries
        // on across repeats.
        const double every = r.interval.value_or(cursor);
        // With 0.25 s steps and a gate of 0.9, "C4:2" fills a 0.5 s slot and sounds for 0.45 s.
        for (int rep = 0; rep < r.count; ++rep)
            for (const Note& n : notes)
                for (double f : n.freqs)
                    if (!plan_.add({r.start + every * rep + n.offset, n.steps * stepLen * gate, f, f, gain, voice, 0}, r_, path)) return;
    }

    void sequence(const json& j, const std::string& path) {
        const std::size_t before = r_.errorCount();
        const Obj e(r_, j, path, {"type", "start", "tempo", "step", "hits", "element", "volume", "repeat", "interval"});
        const Repeat r = repeatOf(e);
        const double stepLen = 60.0 / e.number("tempo", std::nullopt, 10.0, 1000.0) * e.number("step", 0.25, 0.01, 64.0);
        const double gain = e.number("volume", 1.0, 0.0, 1.0);
        // Zeroed because the error branches below leave it unset while parsing goes on to the
        // hits.
        Shot s{};
        const std::string ep = e.at("element");
        if (!e.has("element")) {
            e.fail(ep, "missing (the tone or noise each hit plays)");
        } else if (const json& ej = e.raw("element"); !ej.is_object()) {
            e.fail(ep, "must be an object");
        } else {
            const std::string type = ej.contains("type") && ej.at("type").is_string() ? ej.at("type").get<std::string>() : "";
            if (type == "tone") {
                // The list of allowed keys has no "start", "repeat" or "interval": timing belongs
                // to the sequence, and setting them on the inner element is an error.
                const Obj o(r_, ej, ep, {"type", "duration", "freq", "freqEnd", "volume", "wave", "duty", "attack", "decay", "envelope", "sweep",
                                         "lowpass", "lowpassEnd", "highpass", "vibratoRate", "vibratoDepth", "pan"});
                s = shot(o, false);
            } else if (type == "noise") {
                const Obj o(r_, ej, ep, {"type", "duration", "volume", "seed", "attack", "decay", "envelope", "lowpass", "lowpassEnd", "highpass", "pan"});
                s = shot(o, true);
            } else {
                e.fail(JsonReader::child(ep, "type"), "a sequence plays a tone or a noise");
            }
        }
        if (!e.has("hits") || !e.raw("hits").is_string())
            return e.fail(e.at("hits"), "must be a string of steps: X (accent), x (hit), . or - (rest); spaces and | are ignored");
        const std::string hits = e.raw("hits").get<std::string>();
        std::vector<std::pair<double, double>> at;  // offset, accent
        double cursor = 0;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const char c = hits[i];
            // Skipped before the cursor moves, so spacing and bar lines take no time.
            if (c == ' ' || c == '|') continue;
            if (c == 'X') at.emplace_back(cursor, 1.0);
            else if (c == 'x') at.emplace_back(cursor, 0.6);
            else if (c != '.' && c != '-')
                e.fail(e.at("hits"), std::string("unexpected '") + c + "' at character " + std::to_string(i) + " (use X, x, . or -)");
            // With 0.125 s steps, "X.x." places a full hit at 0 and one of 0.6 strength at 0.25 s,
            // and leaves the cursor at 0.5 s, which becomes the default repeat interval.
            cursor += stepLen;
        }
        // An exact comparison works here: the cursor starts at 0 and only positive step lengths
        // are added, so it is still 0 only if no step was read.
        if (cursor == 0) e.fail(e.at("hits"), "holds no steps");
        if (r_.errorCount() != before) return;
        const double every = r.interval.value_or(cursor);
        // Runs on across repeats, giving each hit of a noise its own seed.
        std::uint32_t n = 0;
        for (int rep = 0; rep < r.count; ++rep)
            for (const auto& [offset, accent] : at)
                if (!plan_.add({r.start + every * rep + offset, s.duration, s.f0, s.f1, s.gain * gain * accent, s.voice, n++}, r_, path)) return;
    }

    Plan& plan_;
    const JsonReader& r_;
};

// RBJ biquad; good enough for taming raw waveforms and shaping noise.
struct Biquad {
    // These coefficients pass the input through unchanged until set() is called. z1 and z2 carry
    // the filter's memory from sample to sample.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    // Leaves z1 and z2 alone, so the cutoff can move in the middle of a note without restarting
    // the filter.
    void set(double cutoff, bool high) {
        // Keeps the cutoff below half the sample rate, where the formulas stop working. At 44.1
        // kHz the ceiling is 19845 Hz, so a requested 20000 is lowered a little.
        cutoff = std::clamp(cutoff, 10.0, kRate * 0.45);
        const double w = 2 * kPi * cutoff / kRate;
        // 0.7071 is the filter's Q, which gives a flat response with no peak at the cutoff.
        const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071);
        const double a0 = 1 + alpha;
        if (high) {
            b0 = (1 + c) / 2 / a0;
            b1 = -(1 + c) / a0;
        } else {
            b0 = (1 - c) / 2 / a0;
            b1 = (1 - c) / a0;
        }
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double run(double x) {
        const double y = b0 * x + z1;
        // Uses the previous z2, so this line has to come before z2 is updated.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Amplitude over one note, stepped sample by sample: pow() per sample made the half-minute
// menu music noticeably slow to load.
class Envelope {
public:
    Envelope(const Voice& v, double dur) : v_(v), dur_(dur) {
        // Without a decay the fall spans what is left after the attack. The 1 ms floor keeps the
        // exponent below finite when the attack is as long as the note or longer.
        const double fall = v.decay > 0 ? v.decay : std::max(1e-3, dur - v.attack);
        expStep_ = std::pow(0.001, 1.0 / (fall * kRate));  // -60 dB after `decay`
    }
    // Call once per sample in rising order of `t`: the exponential level is multiplied on every
    // call rather than computed from the time.
    double next(double t) {
        double a = v_.attack > 0 ? std::min(1.0, t / v_.attack) : 1.0;
        if (v_.expEnvelope) {
            if (t > v_.attack) expLevel_ *= expStep_;
            a *= expLevel_;
            const double tail = dur_ - t;  // a few ms of fade so a cut-off note does not click
            if (tail < 0.003) a *= std::max(0.0, tail / 0.003);
            return a;
        }
        // Full level until the last `decay` seconds, then a straight line to zero: for a 0.5 s
        // note with a decay of 0.1, the factor at 0.45 s is 0.5.
        if (v_.decay > 0) a *= std::clamp((dur_ - t) / v_.decay, 0.0, 1.0);
        return a;
    }

private:
    // Borrowed from the plan, which has to stay alive while the note is rendered.
    const Voice& v_;
    double dur_;
    double expStep_;
    double expLevel_ = 1.0;
};

// Adds one note to the buffer, sample by sample: oscillator or noise, then the filters, then gain
// and envelope. It never overwrites, so notes can overlap and be rendered in any order.
void render(const Plan& plan, const Event& e, std::vector<float>& out, std::size_t outFrames) {
    const Voice& v = plan.voices[e.voice];
    const auto first = static_cast<std::size_t>(std::llround(e.start * kRate));
    // Besides skipping notes that start past the end, this keeps the unsigned subtraction below
    // from wrapping.
    if (first >= outFrames) return;
    const std::size_t n = std::min(static_cast<std::size_t>(std::llround(e.duration * kRate)), outFrames - first);
    Biquad lp, hp;
    const bool useLp = v.lowpass > 0, useHp = v.highpass > 0, sweepLp = useLp && v.lowpassEnd != v.lowpass;
    if (useLp) lp.set(v.lowpass, false);
    if (useHp) hp.set(v.highpass, true);
    // Derived only from the description, so a clip sounds the same each time it is rendered while
    // separate bursts still differ.
    std::uint32_t rng = v.seed ^ (e.seed * 0x9E3779B9u) ^ static_cast<std::uint32_t>(first);
    // The shift-and-xor generator below would stay at zero for ever if it started there.
    if (rng == 0) rng = 0x1234567u;
    // Panning only turns down the far side: 0.5 gives 0.5 left and 1 right, and the centre leaves
    // both at full level.
    const double gl = plan.channels == 2 ? std::min(1.0, 1.0 - v.pan) : 1.0;
    const double gr = plan.channels == 2 ? std::min(1.0, 1.0 + v.pan) : 1.0;
    const double ratio = e.f0 > 0 ? e.f1 / e.f0 : 1.0;
    // Factor per sample that reaches the end pitch after the full duration. From 440 to 880 Hz the
    // midpoint is about 622 Hz, where a linear sweep would pass 660.
    const double sweepStep = n > 0 ? std::pow(ratio, 1.0 / (e.duration * kRate)) : 1.0;
    double sweptFreq = e.f0;
    Envelope env(v, e.duration);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = e.duration > 0 ? t / e.duration : 0.0;
        double s;
        if (v.wave == Wave::Noise) {
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            // Maps the 32-bit range onto roughly -1 to 1.
            s = static_cast<double>(rng) / 2147483648.0 - 1.0;
        } else {
            double f = v.expSweep ? sweptFreq : e.f0 + (e.f1 - e.f0) * u;
            sweptFreq *= sweepStep;
            if (v.vibratoDepth > 0) f += v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t);
            switch (v.wave) {
                case Wave::Sine: s = std::sin(2 * kPi * phase); break;
                case Wave::Square: s = phase < v.duty ? 1.0 : -1.0; break;
                case Wave::Saw: s = 2.0 * phase - 1.0; break;
                // The triangle starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
                default: s = 4.0 * std::fabs(phase - 0.5) - 1.0; break;
            }
            // The phase is accumulated instead of computed from time, so a changing pitch causes
            // no jump in the wave. Deep vibrato can take `f` below zero, and the floor stops the
            // phase from running backwards.
            phase += std::max(0.0, f) / kRate;
            // Keeps the phase in 0 to 1, the range the square, saw and triangle formulas expect.
            phase -= std::floor(phase);
        }
        if (useHp) s = hp.run(s);
        if (useLp) {
            // Recomputed every 32 samples, about 0.7 ms, because set() needs a sine and a cosine.
            // The cutoff moves by ratio: from 8000 to 500 Hz it passes 2000 halfway. An end of 0
            // is raised to 10 Hz by set().
            if (sweepLp && (i & 31u) == 0) lp.set(v.lowpass * std::pow(v.lowpassEnd / std::max(1.0, v.lowpass), u), false);
            s = lp.run(s);
        }
        // Applied after the filters, so their ringing fades out with the note.
        s *= e.gain * env.next(t);
        if (plan.channels == 2) {
            out[(first + i) * 2] += static_cast<float>(s * gl);
            out[(first + i) * 2 + 1] += static_cast<float>(s * gr);
        } else {
            out[first + i] += static_cast<float>(s);
        }
    }
}

// Reads the whole description into a plan; false when any mistake was reported.
bool readPlan(const JsonReader& r, const json& desc, Plan& plan, double& seconds, double& volume) {
    const std::size_t before = r.errorCount();
    if (!desc.is_object()) return r.error("", "must be an object"), false;
    if (r.format(desc, {kAudioFormatVersion, false}) == 0) return false;
    const Obj top(r, desc, "", {"format", "channels", "volume", "length", "elements"});
    plan.channels = top.integer("channels", 1, 1, 2);
    volume = top.number("volume", 1.0, 0.0, 1.0);
    std::optional<double> length;
    if (top.has("length")) length = top.number("length", std::nullopt, 0.001, kMaxClipSeconds);
    if (!top.has("elements") || !top.raw("elements").is_array() || top.raw("elements").empty()) {
        top.fail("/elements", "must be a non-empty array of tone, noise, pattern or sequence elements");
        return false;
    }
    Parser parser(plan, r);
    const json& elements = top.raw("elements");
    for (std::size_t i = 0; i < elements.size(); ++i) parser.element(elements[i], JsonReader::child("/elements", i));
    // Stops before the length is worked out, since elements with mistakes added no notes and the
    // total would mislead.
    if (r.errorCount() != before) return false;

    double end = 0;
    // The natural end is that of the last sounding note, so trailing rests do not lengthen the
    // clip; "length" does that.
    for (const Event& e : plan.events) end = std::max(end, e.start + e.duration);
    seconds = length.value_or(end);
    // Also catches notes that used the extra second Plan::add() allows when no length cuts them
    // off.
    if (seconds > kMaxClipSeconds)
        top.fail("/elements", "the sound runs " + fmtNum(seconds) + " s; a clip may hold at most " + fmtNum(kMaxClipSeconds) + " s");
    else if (seconds <= 0)
        top.fail("/elements", "the elements produce no sound");
    return r.errorCount() == before;
}

}  // namespace

ClipResult synthesizeClip(const json& desc, std::string name, std::string_view fileLabel) {
    ClipResult res;
    const JsonReader r(std::string(fileLabel), res.errors);
    Plan plan;
    double seconds = 0, volume = 1;
    bool ok = false;
    r.guard([&] { ok = readPlan(r, desc, plan, seconds, volume); });
    // `ok` starts out false, so a description whose reading did not run to its end counts as
    // failed as well.
    if (!ok || !res.errors.empty()) {
        res.clip = AudioClip::makeSilent(std::move(name));
        return res;
    }
    const auto frames = static_cast<std::size_t>(std::llround(seconds * kRate));
    const int channels = plan.channels;
    // The description is checked now, so every mistake is reported at load; the samples wait for
    // their first reader.
    auto kept = std::make_shared<const Plan>(std::move(plan));
    // The function shares ownership of the plan, so the samples can be made long after the JSON
    // and this call are gone.
    res.clip = std::make_shared<const AudioClip>(std::move(name), channels, frames, [kept, frames, volume] {
        std::vector<float> out(frames * static_cast<std::size_t>(kept->channels), 0.0f);
        for (const Event& e : kept->events) render(*kept, e, out, frames);
        // Volume comes before the clamp: overlapping notes that sum to 1.6 at volume 0.5 give 0.8,
        // where clamping first would flatten them to 0.5.
        for (float& s : out) s = std::clamp(s * static_cast<float>(volume), -1.0f, 1.0f);
        return out;
    });
    return res;
}

ClipResult synthesizeFile(const std::filesystem::path& path, std::string name) {
    json desc;
    ClipResult res;
    // An unreadable file still yields a silent clip under the requested name, with the reasons in
    // the errors.
    if (!readJsonFile(path.string(), desc, res.errors)) {
        res.clip = AudioClip::makeSilent(std::move(name));
        return res;
    }
    // The path serves as the label in messages, so a mistake in the description points to its
    // file.
    return synthesizeClip(desc, std::move(name), path.string());
}

}  // namespace engine
