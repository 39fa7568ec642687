// The key decoder over arbitrary terminal bytes, with pauses (timeOut) between them.
//
// Input: one byte choosing the terminal's erase character, then the bytes the terminal
// sends. 0xFF is an escape of this harness: 0xFF 0xFF feeds the byte 0xFF, 0xFF and any
// other byte is a pause long enough for timeOut() before that byte is fed; 0xFF at the
// very end is a pause too. Where reads end means nothing to the decoder.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Check.hpp"
#include "console/KeyDecoder.hpp"

namespace {

using roachlife::Key;
using roachlife::KeyDecoder;

// Off, the usual DEL and ^H, and one that is an ordinary control code otherwise.
constexpr std::array<int, 4> eraseBytes = {-1, 127, 8, 21};

constexpr std::uint8_t harnessEscape = 0xFF;

bool isByteKey(Key key) { return key >= 0 && key <= 255; }
// Only these come out of the decoder; the rest are news from the terminal layer.
bool isDecodedLogicalKey(Key key) { return key >= roachlife::keyEnter && key <= roachlife::keyTab; }

// Bytes that always stand for a logical key and never come out as themselves.
bool neverPlain(int byte, int eraseByte) {
    return byte == 27 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == eraseByte;
}

struct Tally {
    std::size_t fed = 0;
    std::size_t keys = 0;
};

void drain(KeyDecoder& decoder, int eraseByte, Tally& tally) {
    while (const auto key = decoder.take()) {
        ++tally.keys;
        FUZZ_CHECK(isByteKey(*key) || isDecodedLogicalKey(*key));
        if (isByteKey(*key)) FUZZ_CHECK(!neverPlain(*key, eraseByte));
    }
    // Every byte makes at most one key: Esc and the byte after it make two for two.
    FUZZ_CHECK(tally.keys <= tally.fed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int eraseByte = eraseBytes[data[0] % eraseBytes.size()];
    KeyDecoder decoder(eraseByte);
    Tally tally;
    bool sawEscape = false;  // an ESC byte fed since the last time nothing was pending
    for (std::size_t i = 1; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte == harnessEscape) {
            if (i + 1 < size && data[i + 1] == harnessEscape) {
                ++i;
            } else {
                decoder.timeOut();
                FUZZ_CHECK(!decoder.pending());
                drain(decoder, eraseByte, tally);
                sawEscape = false;
                continue;
            }
        }
        decoder.feed(byte);
        ++tally.fed;
        sawEscape = sawEscape || byte == 27;
        // Only an Esc starts something that waits for more bytes.
        if (decoder.pending()) FUZZ_CHECK(sawEscape);
        if (!decoder.pending()) sawEscape = false;
        // Keys are taken at uneven times, as a reader would.
        if (byte % 3 == 0) drain(decoder, eraseByte, tally);
    }
    decoder.timeOut();
    FUZZ_CHECK(!decoder.pending());
    drain(decoder, eraseByte, tally);
    return 0;
}
