/*
 * Turns a recorded run into a string of bytes and back, and computes the hashes that tie a
 * recording to its game data. The bytes are a magic line, one line of JSON header, the frames in a
 * compact binary form, and a trailer with an end marker and a checksum. The put functions and
 * Reader mirror each other field by field, so a change in order or width on one side needs the
 * same change on the other and a new format number. Decoding works from the outside in: magic,
 * header, format, data version, trailer and checksum are all accepted before the first frame is
 * read.
 */
#include "app/Replay.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr const char* kEndMarker = "end";
// Three letters of the end marker and eight bytes of checksum; decodeReplay also relies on the
// marker being three letters long.
constexpr std::size_t kTrailerBytes = 3 + 8;
// These two codes share a byte with the InputEvent::Type values and must stay above the highest of
// them, or Reader::event would take an input for one of these.
constexpr std::uint8_t kFocusLostCode = 32;
constexpr std::uint8_t kConsoleLineCode = 33;
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxStringBytes = std::size_t{1} << 16;

// The state runs on across calls: adding "ab" and then "c" gives the same result as adding "abc".
// Callers that care where one piece ends must add a separator themselves.
struct Fnv {
    std::uint64_t h = kFnvOffset;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    }
    void add(const std::string& s) { add(s.data(), s.size()); }
};

// A root that is empty or not a folder adds nothing, so a run without test data gets the same
// version as one whose test folder does not exist.
void hashFolder(const fs::path& root, const std::string& label, Fnv& fnv) {
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) return;
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // A relative path with forward slashes keeps the hash independent of where the folder lies
        // and of the platform's separator.
        std::string rel = fs::relative(it->path(), root, ec).generic_string();
        // A save interrupted in the folder is not part of the data.
        if (rel.find(".tmp-") != std::string::npos) continue;
        names.push_back(rel);
    }
    // Directory iteration has no specified order, and the hash depends on order, so the names are
    // sorted first.
    std::sort(names.begin(), names.end());
    std::array<char, 1 << 16> buf{};
    for (const auto& name : names) {
        fnv.add(label + "/" + name);
        // The zero byte separates name from contents. Without it, a file "a" holding "bc" and a
        // file "ab" holding "c" would feed the same bytes.
        fnv.add("\0", 1);
        std::ifstream in(root / name, std::ios::binary);
        while (in) {
            // The last, short read puts the stream in a failed state but still reports its bytes
            // through gcount, so the tail is hashed before the loop ends: 70000 bytes go in as
            // 65536 and then 4464.
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            fnv.add(buf.data(), static_cast<std::size_t>(in.gcount()));
        }
        fnv.add("\0", 1);
    }
}

// ----- writing -----

void putByte(std::string& out, std::uint8_t b) { out.push_back(static_cast<char>(b)); }
// Seven bits go into each byte, lowest first, and the top bit says that more follow: 300 becomes
// AC 02.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        putByte(out, static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    putByte(out, static_cast<std::uint8_t>(v));
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. A plain varint would spend ten bytes on -1.
void putSigned(std::string& out, std::int64_t v) {
    putVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
// The exact bits are stored, lowest byte first, so a value comes back unchanged whatever the
// machine's byte order.
void putFloat(std::string& out, float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) putByte(out, static_cast<std::uint8_t>(bits >> (8 * i)));
}
void putString(std::string& out, const std::string& s) {
    putVarint(out, s.size());
    out += s;
}

// Writes the type and then just the fields that type uses, in the order Reader::event reads them.
// The enum's numeric values end up in the file, so renumbering them changes the format.
void putInput(std::string& out, const engine::InputEvent& e) {
    using T = engine::InputEvent::Type;
    putByte(out, static_cast<std::uint8_t>(e.type));
    switch (e.type) {
        case T::Key: putVarint(out, static_cast<std::uint32_t>(e.code)), putByte(out, e.down); break;
        case T::MouseButton: putByte(out, static_cast<std::uint8_t>(e.code)), putByte(out, e.down); break;
        case T::PointerTo:
        case T::MouseMotion: putFloat(out, e.x), putFloat(out, e.y); break;
        case T::Scroll: putFloat(out, e.x); break;
        case T::Touch:
            putSigned(out, e.id), putByte(out, static_cast<std::uint8_t>(e.phase));
            putFloat(out, e.x), putFloat(out, e.y);
            break;
        case T::PadAdded:
        case T::PadRemoved: putSigned(out, e.id); break;
        case T::PadButton: putSigned(out, e.id), putByte(out, static_cast<std::uint8_t>(e.code)), putByte(out, e.down); break;
        case T::PadAxis: putSigned(out, e.id), putByte(out, static_cast<std::uint8_t>(e.code)), putFloat(out, e.x); break;
        case T::ReleaseAll: break;
        case T::VirtualButton: putString(out, e.name), putByte(out, e.down); break;
        case T::VirtualAxis: putString(out, e.name), putFloat(out, e.x); break;
    }
}

// ----- reading -----

struct Reader {
    const std::string& bytes;
    // pos never passes end, which lies in front of the trailer, so end - pos cannot wrap below
    // zero.
    std::size_t pos, end;
    std::string why;

    // The first reason is kept and later ones are dropped. An empty why means that nothing has
    // failed, which is what decodeReplay tests after its loop.
    bool fail(const std::string& w) {
        if (why.empty()) why = w;
        return false;
    }
    bool byte(std::uint8_t& b) {
        if (pos >= end) return fail("it ends in the middle of a frame");
        b = static_cast<std::uint8_t>(bytes[pos++]);
        return true;
    }
    // Undoes putVarint: AC 02 gives 44 + (2 << 7) = 300. Ten bytes are the most it accepts, and a
    // tenth that announces another is refused.
    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail("a number in it runs past 64 bits");
    }
    bool signedVarint(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!varint(u)) return false;
        // Undoes putSigned: 3 has half 1 and an odd lowest bit, so 1 ^ -1 gives -2.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool flag(bool& f) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        if (b > 1) return fail("a pressed/released flag holds " + std::to_string(b));
        f = b == 1;
        return true;
    }
    bool number(float& f) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            bits |= static_cast<std::uint32_t>(b) << (8 * i);
        }
        f = std::bit_cast<float>(bits);
        if (!std::isfinite(f)) return fail("it holds a number that is not finite");
        return true;
    }
    bool text(std::string& s) {
        std::uint64_t n = 0;
        if (!varint(n)) return false;
        // The length is compared with what is left instead of being added to pos, because a huge
        // length could overflow that sum.
        if (n > kMaxStringBytes || n > end - pos) return fail("it holds a text longer than what is left of it");
        s.assign(bytes, pos, n);
        pos += n;
        return true;
    }
    // The limit itself is excluded: a limit of 3 lets 0, 1 and 2 through.
    bool small(std::int32_t& code, int limit) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        if (b >= limit) return fail("it holds an input code (" + std::to_string(b) + ") out of range");
        code = b;
        return true;
    }

    // On failure the event may be half filled; decodeReplay then drops the whole frame it belongs
    // to.
    bool event(ReplayEvent& out) {
        using T = engine::InputEvent::Type;
        std::uint8_t code = 0;
        if (!byte(code)) return false;
        if (code == kFocusLostCode) return out.kind = ReplayEvent::Kind::FocusLost, true;
        if (code == kConsoleLineCode) return out.kind = ReplayEvent::Kind::ConsoleLine, text(out.line);
        // Rejects foreign values before the cast to the enum. This relies on VirtualAxis staying
        // the highest type, so a type added after it must move this bound.
        if (code < 1 || code > static_cast<std::uint8_t>(T::VirtualAxis)) return fail("it holds an unknown event (" + std::to_string(code) + ")");
        out.kind = ReplayEvent::Kind::Input;
        engine::InputEvent& e = out.input;
        e.type = static_cast<T>(code);
        switch (e.type) {
            case T::Key: {
                std::uint64_t sc = 0;
                if (!varint(sc)) return false;
                if (sc == 0 || sc >= SDL_NUM_SCANCODES) return fail("it holds a key code (" + std::to_string(sc) + ") out of range");
                e.code = static_cast<std::int32_t>(sc);
                return flag(e.down);
            }
            case T::MouseButton: return small(e.code, 3) && flag(e.down);
            case T::PointerTo:
            case T::MouseMotion: return number(e.x) && number(e.y);
            case T::Scroll: return number(e.x);
            case T::Touch: {
                std::int32_t phase = 0;
                // The chained tests stop at the first failure and read strictly left to right,
                // which keeps them in step with putInput.
                if (!signedVarint(e.id) || !small(phase, 4)) return false;
                e.phase = static_cast<engine::TouchPhase>(phase);
                return number(e.x) && number(e.y);
            }
            case T::PadAdded:
            case T::PadRemoved: return padId(e.id);
            case T::PadButton: return padId(e.id) && small(e.code, SDL_CONTROLLER_BUTTON_MAX) && flag(e.down);
            case T::PadAxis: return padId(e.id) && small(e.code, SDL_CONTROLLER_AXIS_MAX) && number(e.x);
            case T::ReleaseAll: return true;
            case T::VirtualButton: return text(e.name) && flag(e.down);
            case T::VirtualAxis: return text(e.name) && number(e.x);
        }
        return fail("it holds an unknown event");
    }
    bool padId(std::int64_t& id) {
        if (!signedVarint(id)) return false;
        if (id < INT32_MIN || id > INT32_MAX) return fail("it holds a game pad number out of range");
        return true;
    }
};

// Fills the replay field by field, so a failure leaves it partly set. The format and the frame
// count are left to decodeReplay.
bool readHeader(const nlohmann::json& h, Replay& out, std::string& why) {
    auto str = [&](const char* key, std::string& to) {
        auto it = h.find(key);
        if (it == h.end() || !it->is_string()) return why = std::string("the header's \"") + key + "\" is missing or not a text", false;
        to = it->get<std::string>();
        return true;
    };
    if (!str("dataVersion", out.dataVersion) || !str("scene", out.scene)) return false;
    auto seed = h.find("seed");
    // The JSON parser marks a whole number without a minus sign as unsigned, so -1 and 1.5 are
    // refused while the full 64-bit range is kept.
    if (seed == h.end() || !seed->is_number_unsigned()) return why = "the header's \"seed\" is missing or not a whole number", false;
    out.seed = seed->get<std::uint64_t>();
    auto prefs = h.find("prefs");
    if (prefs == h.end() || !prefs->is_object()) return why = "the header's \"prefs\" is missing or not an object", false;
    for (auto it = prefs->begin(); it != prefs->end(); ++it) {
        const auto& v = it.value();
        // The last clause catches unsigned values too big for long long: 18446744073709551615
        // would convert to -1 and pass the two range tests before it.
        const bool fits = v.is_string() || (v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX &&
                                           !(v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX));
        if (!fits) return why = "the stored preference \"" + it.key() + "\" in the header is neither a 32-bit whole number nor a text", false;
    }
    out.prefs = *prefs;
    auto bindings = h.find("bindings");
    if (bindings == h.end() || !(bindings->is_null() || bindings->is_string()))
        return why = "the header's \"bindings\" is missing or neither null nor a text", false;
    out.bindings = *bindings;
    return true;
}

}  // namespace

// The labels keep the folders apart, so moving a file from one to the other changes the version.
std::string dataVersion(const fs::path& dataDir, const fs::path& testDataDir) {
    Fnv fnv;
    hashFolder(dataDir, "data", fnv);
    hashFolder(testDataDir, "test-data", fnv);
    return hashHex(fnv.h);
}

std::uint64_t fnv1a(const std::string& bytes) {
    Fnv fnv;
    fnv.add(bytes);
    return fnv.h;
}

std::string hashHex(std::uint64_t h) {
    // Sixteen digits and the terminator. Leading zeros are kept, so 255 gives 00000000000000ff,
    // the same width --expect-hash asks for.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Expects the bare command word without its arguments. The set lists what is left out, so a new
// command is recorded unless it is added here; walkto is left out because the stick input it
// produces is recorded instead.
bool consoleCommandIsRecorded(const std::string& command) {
    static const std::set<std::string> left = {"print", "expect", "wait", "frames", "frametime", "capture",
                                               "key", "button", "axis", "pointer", "mouse", "walkto", ""};
    return !left.count(command) && command[0] != '#';
}

std::string encodeReplay(const Replay& r) {
    nlohmann::json header = {{"format", r.format}, {"dataVersion", r.dataVersion}, {"seed", r.seed},
                             {"scene", r.scene},   {"prefs", r.prefs},             {"bindings", r.bindings},
                             {"frames", r.frames.size()}};
    // Without indentation the JSON stays on one line, and line breaks inside texts are escaped, so
    // the first line feed after the magic line ends the header. The replace handler substitutes
    // invalid UTF-8 where the default would throw.
    std::string out = std::string(kReplayMagic) + "\n" + header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The last values written. They must start at the same zeros as in decodeReplay, since a frame
    // stores its time step and screen size only when they differ from the frame before.
    float dt = 0;
    int w = 0, h = 0;
    for (const ReplayFrame& f : r.frames) {
        // Comparing bits instead of values also catches a change between 0.0 and -0.0, which ==
        // would call equal.
        const bool dtChanged = std::bit_cast<std::uint32_t>(f.dt) != std::bit_cast<std::uint32_t>(dt);
        const bool screenChanged = f.screenWidth != w || f.screenHeight != h;
        // Bit 0 announces a time step, bit 1 a screen size, and the rest is the event count. Three
        // events with a new time step give 3 << 2 | 1 = 13, and a frame with no events and no
        // change is a single zero byte.
        putVarint(out, (static_cast<std::uint64_t>(f.events.size()) << 2) | (screenChanged ? 2u : 0u) | (dtChanged ? 1u : 0u));
        if (dtChanged) putFloat(out, dt = f.dt);
        if (screenChanged) putVarint(out, static_cast<std::uint32_t>(w = f.screenWidth)), putVarint(out, static_cast<std::uint32_t>(h = f.screenHeight));
        for (const ReplayEvent& e : f.events) {
            switch (e.kind) {
                case ReplayEvent::Kind::Input: putInput(out, e.input); break;
                case ReplayEvent::Kind::ConsoleLine: putByte(out, kConsoleLineCode), putString(out, e.line); break;
                case ReplayEvent::Kind::FocusLost: putByte(out, kFocusLostCode); break;
            }
        }
    }
    // The sum covers the magic line, the header and the frames, and is taken before the end marker
    // is added.
    Fnv sum;
    sum.add(out);
    out += kEndMarker;
    for (int i = 0; i < 8; ++i) putByte(out, static_cast<std::uint8_t>(sum.h >> (8 * i)));
    return out;
}

// An empty expectedDataVersion skips the comparison of versions. On failure the replay may be
// partly filled and must not be used.
bool decodeReplay(const std::string& bytes, const std::string& expectedDataVersion, Replay& out, std::string& why) {
    const std::string magic = std::string(kReplayMagic) + "\n";
    if (bytes.compare(0, magic.size(), magic) != 0) return why = "this is not an ironyard replay (it does not begin with \"ironyard-replay\")", false;
    const std::size_t headerEnd = bytes.find('\n', magic.size());
    if (headerEnd == std::string::npos || headerEnd - magic.size() > kMaxHeaderBytes)
        return why = "the replay is truncated or corrupt: its header line does not end", false;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // looks for.
    nlohmann::json header = nlohmann::json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(magic.size()),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd), nullptr, false);
    if (header.is_discarded() || !header.is_object()) return why = "the replay is corrupt: its header is not a JSON object", false;
    auto format = header.find("format");
    if (format == header.end() || !format->is_number_integer()) return why = "the replay is corrupt: its header has no format number", false;
    // Tested before the other fields, so a file of another format is reported as such and not as
    // one with missing fields.
    if (format->get<long long>() != kReplayFormat)
        return why = "the replay has format " + format->dump() + "; this build plays format " + std::to_string(kReplayFormat) +
                     " only (record it again)", false;
    out.format = kReplayFormat;
    if (!readHeader(header, out, why)) return why = "the replay is corrupt: " + why, false;
    if (!expectedDataVersion.empty() && out.dataVersion != expectedDataVersion)
        return why = "the replay was recorded with data version " + out.dataVersion + " but this game's data is version " +
                     expectedDataVersion + " (levels, prefabs or settings changed since); it cannot be replayed (record it again)",
               false;
    auto frames = header.find("frames");
    if (frames == header.end() || !frames->is_number_unsigned()) return why = "the replay is corrupt: its header has no frame count", false;
    const std::uint64_t frameCount = frames->get<std::uint64_t>();

    const std::size_t bodyStart = headerEnd + 1;
    // The size test comes first because the subtraction after it would wrap on a file shorter than
    // the trailer.
    if (bytes.size() < bodyStart + kTrailerBytes || bytes.compare(bytes.size() - kTrailerBytes, 3, kEndMarker) != 0)
        return why = "the replay is truncated: its end marker is missing", false;
    const std::size_t bodyEnd = bytes.size() - kTrailerBytes;
    Fnv sum;
    sum.add(bytes.data(), bodyEnd);
    std::uint64_t stored = 0;
    // The inner cast to an unsigned byte matters where char is signed: 0x80 would otherwise widen
    // with all its upper bits set and spoil the sum.
    for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[bodyEnd + 3 + i])) << (8 * i);
    if (stored != sum.h) return why = "the replay is corrupt: its checksum does not match its contents", false;
    // Every frame takes one byte at least, so the count cannot promise more than the file holds.
    if (frameCount > bodyEnd - bodyStart) return why = "the replay is corrupt: it promises more frames than it holds", false;

    Reader in{bytes, bodyStart, bodyEnd, {}};
    float dt = 0;
    std::uint64_t w = 0, h = 0;
    out.frames.clear();
    // The count has been held against the body's size by now, so a false one cannot ask for memory
    // out of proportion to the file.
    out.frames.reserve(frameCount);
    // A break leaves its reason in the reader, and the code after the loop turns it into the
    // error.
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        std::uint64_t head = 0;
        if (!in.varint(head)) break;
        if (head & 1) {
            if (!in.number(dt)) break;
            if (dt < 0 || dt > 1) {
                in.fail("a frame lasts " + std::to_string(dt) + " s");
                break;
            }
        }
        if (head & 2) {
            if (!in.varint(w) || !in.varint(h)) break;
            if (w < 1 || h < 1 || w > 65535 || h > 65535) {
                in.fail("a screen size is out of range");
                break;
            }
        }
        const std::uint64_t count = head >> 2;
        // An event takes at least one byte, so this bounds the count before resize allocates for
        // it.
        if (count > bodyEnd - in.pos) {
            in.fail("a frame promises more events than the file holds");
            break;
        }
        ReplayFrame f{dt, static_cast<int>(w), static_cast<int>(h), {}};
        // A size read from the file is at least 1 by 1, so zero here means that no frame so far
        // has given one.
        if (f.screenWidth == 0) {
            in.fail("the first frame gives no screen size");
            break;
        }
        f.events.resize(count);
        bool ok = true;
        for (auto& e : f.events)
            if (!(ok = in.event(e))) break;
        if (!ok) break;
        out.frames.push_back(std::move(f));
    }
    // Only complete frames have been stored, so their number is the bad frame's index counted from
    // 0: a fault in the third frame reports 2.
    if (!in.why.empty()) return why = "the replay is corrupt: " + in.why + " (frame " + std::to_string(out.frames.size()) + ")", false;
    if (in.pos != bodyEnd) return why = "the replay is corrupt: bytes follow its last frame", false;
    return true;
}

}  // namespace app
