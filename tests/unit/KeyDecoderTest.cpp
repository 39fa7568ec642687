#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/KeyDecoder.hpp"

namespace roachlife {
namespace {

// The keys that bursts of bytes give, each burst followed by a pause (the wait after a
// lone Esc running out). How a burst is split into reads does not matter.
std::vector<Key> decode(const std::vector<std::string>& bursts, int eraseByte = 127) {
    KeyDecoder decoder(eraseByte);
    for (const std::string& burst : bursts) {
        for (const char b : burst) decoder.feed(static_cast<unsigned char>(b));
        decoder.timeOut();
    }
    std::vector<Key> keys;
    while (const auto key = decoder.take()) keys.push_back(*key);
    return keys;
}

struct DecodeCase {
    std::vector<std::string> bursts;  // bytes that come within the wait, pauses between
    std::vector<Key> keys;
};

TEST(KeyDecoder, BytesToKeys) {
    // clang-format off
    const DecodeCase cases[] = {
        {{"aY ~"}, {'a', 'Y', ' ', '~'}},
        {{"\r\n"}, {keyEnter, keyEnter}},
        {{"\x7f\b"}, {keyBackspace, keyBackspace}},
        {{"\t"}, {keyTab}},
        {{"\x1b"}, {keyEscape}},                     // a lone Esc, known by the pause after it
        {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, {keyUp, keyDown, keyRight, keyLeft}},
        {{"\x1bOA\x1bOB\x1bOC\x1bOD"}, {keyUp, keyDown, keyRight, keyLeft}},
        {{"\x1b[H\x1b[F\x1bOH\x1bOF"}, {keyHome, keyEnd, keyHome, keyEnd}},
        {{"\x1b[1~\x1b[7~\x1b[4~\x1b[8~"}, {keyHome, keyHome, keyEnd, keyEnd}},
        {{"\x1b[1A\x1b[1H"}, {keyUp, keyHome}},
        {{"\x1b[3~"}, {keyDelete}},
        {{"\x1bOM"}, {keyEnter}},                    // the keypad's Enter
        {{"\x1b[P"}, {keyDelete}},                   // st with keypad-transmit off
        {{"\x1b[1P\x1b[1;2P\x1bOP"}, {}},            // F1 and Shift+F1 on others
        // The Linux console's F1 to F5, and rxvt's Shift, Ctrl and Ctrl+Shift forms.
        {{"\x1b[[A\x1b[[EY"}, {'Y'}},
        {{"\x1b[3$\x1b[7$\x1b[8^\x1b[2@\x1b[aY"}, {'Y'}},
        // Other keys and combinations are consumed whole and ignored.
        {{"\x1b[1;5C\x1b[3;2~\x1b[2~\x1b[15~\x1bOP\x1b[200~\x1b[?1h\x1b[ q"}, {}},
        {{"\x1b[99999999999A"}, {}},
        {{"\x1bO5P\x1bO1;5P\x1bO2A\x1bO5M"}, {}},    // SS3 with modifiers
        {{"\x1bO5PY"}, {'Y'}},
        {{"\x1b["}, {}},                             // unfinished, then a pause
        {{"\x1b[12"}, {}},
        {{"\x1bO"}, {}},
        {{"\x1bO1;"}, {}},
        {{"\x1b[\r"}, {keyEnter}},                   // a broken sequence keeps the byte after it
        {{"\x1bO\r"}, {keyEnter}},
        {{"\x1bO "}, {' '}},
        {{"\x1b[1\x1b[D"}, {keyLeft}},
        // Alt with a key: Esc and a key within the wait, ignored whole.
        {{"\x1by"}, {}},
        {{"GHIY\x1b."}, {'G', 'H', 'I', 'Y'}},
        {{"\x1b" "b", "Y"}, {'Y'}},
        {{"\x1b\r\x1b\x7f\x1b\t"}, {}},
        {{"\x1b\x1b[A\x1b\x1bOD"}, {}},               // Alt+Up, Alt+Left
        {{"\x1b\x1b"}, {}},                          // Alt+Esc
        {{"\x1b\x1bx"}, {'x'}},
        // Esc, a pause, and the next key: both count.
        {{"\x1b", "y"}, {keyEscape, 'y'}},
        {{"NNN\x1b", "Y"}, {'N', 'N', 'N', keyEscape, 'Y'}},
        {{"\x1b", "\x1b"}, {keyEscape, keyEscape}},
        {{"\x1b", "\x1b[A"}, {keyEscape, keyUp}},
        {{"\x1b", "\x1by"}, {keyEscape}},
        // A pause inside a sequence drops what came of it.
        {{"\x1b[", "A"}, {'A'}},
        {{"\x1b\x1b", "[A"}, {'[', 'A'}},
        {{"\xe9\x80\xff"}, {0xe9, 0x80, 0xff}},      // bytes above 127 are characters
        {{"\x03\x13\x11"}, {3, 0x13, 0x11}},         // other control codes go to the editor
        {{std::string("\0", 1)}, {0}},
    };
    // clang-format on
    for (const auto& [bursts, keys] : cases) {
        EXPECT_EQ(decode(bursts), keys) << ::testing::PrintToString(bursts);
    }
}

TEST(KeyDecoder, TheTerminalsEraseCharacterIsBackspace) {
    EXPECT_EQ(decode({"\x7f\b"}, 8), (std::vector<Key>{127, keyBackspace}));
    EXPECT_EQ(decode({"\x7f\b"}, -1), (std::vector<Key>{127, keyBackspace}));
}

TEST(KeyDecoder, PendingOnlyWhileASequenceCouldGoOn) {
    KeyDecoder decoder;
    decoder.feed('a');
    EXPECT_FALSE(decoder.pending());
    decoder.feed(27);
    EXPECT_TRUE(decoder.pending());
    decoder.feed('[');
    EXPECT_TRUE(decoder.pending());
    decoder.feed('A');
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.take(), Key{'a'});
    EXPECT_EQ(decoder.take(), Key{keyUp});
    EXPECT_EQ(decoder.take(), std::nullopt);
    // An Esc waits for what may follow it; Alt with a key does not.
    decoder.feed(27);
    EXPECT_TRUE(decoder.pending());
    decoder.timeOut();
    EXPECT_FALSE(decoder.pending());
    decoder.feed(27);
    decoder.feed('b');
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.take(), Key{keyEscape});
    EXPECT_EQ(decoder.take(), std::nullopt);
}

}  // namespace
}  // namespace roachlife
