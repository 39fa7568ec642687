#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/KeyDecoder.hpp"

namespace roachlife {
namespace {

// The keys that bytes give, with a pause (the lone-Esc timeout) after them.
std::vector<Key> decode(const std::string& bytes, int eraseByte = 127) {
    KeyDecoder decoder(eraseByte);
    for (const char b : bytes) decoder.feed(static_cast<unsigned char>(b));
    decoder.timeOut();
    std::vector<Key> keys;
    while (const auto key = decoder.take()) keys.push_back(*key);
    return keys;
}

struct DecodeCase {
    std::string bytes;
    std::vector<Key> keys;
};

TEST(KeyDecoder, BytesToKeys) {
    // clang-format off
    const DecodeCase cases[] = {
        {"aY ~", {'a', 'Y', ' ', '~'}},
        {"\r\n", {keyEnter, keyEnter}},
        {"\x7f\b", {keyBackspace, keyBackspace}},
        {"\t", {keyTab}},
        {"\x1b", {keyEscape}},                     // a lone Esc, known by the pause after it
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {keyUp, keyDown, keyRight, keyLeft}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {keyUp, keyDown, keyRight, keyLeft}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {keyHome, keyEnd, keyHome, keyEnd}},
        {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", {keyHome, keyHome, keyEnd, keyEnd}},
        {"\x1b[1A\x1b[1H", {keyUp, keyHome}},
        {"\x1b[3~", {keyDelete}},
        {"\x1bOM", {keyEnter}},                    // the keypad's Enter
        // Other keys and combinations are consumed whole and ignored.
        {"\x1b[1;5C\x1b[3;2~\x1b[2~\x1b[15~\x1bOP\x1b[200~\x1b[?1h\x1b[ q", {}},
        {"\x1b[99999999999A", {}},
        {"\x1b[", {}},                             // unfinished, then a pause
        {"\x1b[12", {}},
        {"\x1bO", {}},
        {"\x1by", {keyEscape, 'y'}},               // Esc then a key, typed quickly
        {"\x1b\x1b[A", {keyEscape, keyUp}},
        {"\x1b\x1b", {keyEscape, keyEscape}},
        {"\x1b[\r", {keyEnter}},                   // a broken sequence keeps the byte after it
        {"\x1b[1\x1b[D", {keyLeft}},
        {"\xe9\x80\xff", {0xe9, 0x80, 0xff}},      // bytes above 127 are characters
        {"\x03\x13\x11", {3, 0x13, 0x11}},         // other control codes go to the editor
        {std::string("\0", 1), {0}},
    };
    // clang-format on
    for (const auto& [bytes, keys] : cases) {
        EXPECT_EQ(decode(bytes), keys) << ::testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, TheTerminalsEraseCharacterIsBackspace) {
    EXPECT_EQ(decode("\x7f\b", 8), (std::vector<Key>{127, keyBackspace}));
    EXPECT_EQ(decode("\x7f\b", -1), (std::vector<Key>{127, keyBackspace}));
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
}

}  // namespace
}  // namespace roachlife
