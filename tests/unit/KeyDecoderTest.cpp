#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/KeyDecoder.hpp"

namespace roachlife {
namespace {

// The keys that reads of bytes give, with a pause (the lone-Esc timeout) after them.
std::vector<Key> decode(const std::vector<std::string>& reads, int eraseByte = 127) {
    KeyDecoder decoder(eraseByte);
    for (const std::string& read : reads) {
        for (const char b : read) decoder.feed(static_cast<unsigned char>(b));
        decoder.endRead();
    }
    decoder.timeOut();
    std::vector<Key> keys;
    while (const auto key = decoder.take()) keys.push_back(*key);
    return keys;
}

struct DecodeCase {
    std::vector<std::string> reads;  // what each read of the terminal brings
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
        // Alt with a key: Esc and the key in one read, ignored whole.
        {{"\x1by"}, {}},
        {{"GHIY\x1b."}, {'G', 'H', 'I', 'Y'}},
        {{"\x1b" "b", "Y"}, {'Y'}},
        {{"\x1b\r\x1b\x7f\x1b\t"}, {}},
        {{"\x1b\x1b[A\x1b\x1bOD"}, {}},               // Alt+Up, Alt+Left
        {{"\x1b\x1b"}, {}},                          // Alt+Esc
        {{"\x1b\x1bx"}, {'x'}},
        {{"\x1b\x1b", "[A"}, {}},
        // Esc at the end of a read, and the next key in a later one: both count.
        {{"\x1b", "y"}, {keyEscape, 'y'}},
        {{"NNN\x1b", "Y"}, {'N', 'N', 'N', keyEscape, 'Y'}},
        {{"\x1b", "\x1b"}, {keyEscape, keyEscape}},
        {{"\x1b", "\x1b[A"}, {keyEscape, keyUp}},
        {{"\x1b", "\x1by"}, {keyEscape}},
        // A sequence whose bytes came in two reads is still one key.
        {{"\x1b", "[A"}, {keyUp}},
        {{"\x1b[", "3~"}, {keyDelete}},
        {{"\x1bO", "H"}, {keyHome}},
        {{"\xe9\x80\xff"}, {0xe9, 0x80, 0xff}},      // bytes above 127 are characters
        {{"\x03\x13\x11"}, {3, 0x13, 0x11}},         // other control codes go to the editor
        {{std::string("\0", 1)}, {0}},
    };
    // clang-format on
    for (const auto& [reads, keys] : cases) {
        EXPECT_EQ(decode(reads), keys) << ::testing::PrintToString(reads);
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
    // An Esc at the end of a read waits for what may follow; Alt with a key does not.
    decoder.feed(27);
    decoder.endRead();
    EXPECT_TRUE(decoder.pending());
    decoder.feed(27);
    decoder.feed('b');
    decoder.endRead();
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.take(), Key{keyEscape});
    EXPECT_EQ(decoder.take(), std::nullopt);
}

}  // namespace
}  // namespace roachlife
