// Replay files as a player hands them over: as they are, and with a good checksum put under them,
// so the reader's checks behind the checksum are reached too. Whatever reads must write back and
// read again to the same frames.
#include "FuzzSupport.h"

#include "app/Replay.h"

#include <cstdlib>
#include <string>

namespace {

void readAndRoundTrip(const std::string& bytes) {
    app::Replay r;
    std::string why;
    if (!app::decodeReplay(bytes, "", r, why)) {
        if (why.empty()) std::abort();  // every refusal says why
        return;
    }
    app::Replay again;
    if (!app::decodeReplay(app::encodeReplay(r), r.dataVersion, again, why) || again.frames.size() != r.frames.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)fuzz::scratch();
    std::string bytes = fuzz::text(data, size);
    readAndRoundTrip(bytes);
    const std::uint64_t sum = app::fnv1a(bytes);
    bytes += "end";
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
    readAndRoundTrip(bytes);
    return 0;
}
