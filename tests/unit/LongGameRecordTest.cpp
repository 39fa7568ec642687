// Long games, played from many generator states over many kinds of input, compared
// with the record of a reference build kept in tests/fixtures/long-games.record. Each
// line there is one game: its settings, then digests of what it wrote, of where the
// reads came in that output and of the dice. Any change to an output byte, to the
// moment of a read or to a draw shows up as a changed line.
//
// The file is made by this test: with ROACHLIFE_WRITE_RECORD=<file> set it writes the
// record of the build under test there instead of comparing, e.g.
//     ROACHLIFE_WRITE_RECORD=$PWD/tests/fixtures/long-games.record
//         build/dev/tests/roachlife_tests --gtest_filter='LongGames.*'
// (one command line).
// Only do that on a build whose output is known to be right; the committed record
// was made by the build of the commit that added this test, before any change to the
// text path, the queue or the field reading. The two games on a screen 17 columns wide
// were brought to the rule that a line filling its last row and its line end are one
// row by hand: their reference output with every such line end taken out, and the
// reads moved back with it, gives their lines.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/Game.hpp"
#include "tests/support/FakeTerminal.hpp"
#include "tests/support/WiredGame.hpp"

namespace roachlife {
namespace {

// 64-bit FNV-1a: enough to tell two long outputs apart.
class Digest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            value_ ^= static_cast<unsigned char>(c);
            value_ *= 0x100000001B3U;
        }
    }
    void add(std::uint64_t number) { add(std::to_string(number) + ";"); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325U;
};

// A fake that notes how much output had been sent at every read of the input, and
// that can lose its output after a number of reads.
class RecordingTerminal : public fakes::FakeTerminal {
public:
    Digest readPoints;
    int loseOutputAfterReads = 0;  // 0: never

    std::size_t readInput(char* buffer, std::size_t size) override {
        readPoints.add(output.size());
        const std::size_t got = FakeTerminal::readInput(buffer, size);
        if (loseOutputAfterReads != 0 && reads >= loseOutputAfterReads) lost = true;
        return got;
    }
    Key readKey() override {
        readPoints.add(output.size());
        if (keys.empty() && player) type(player(output));
        return FakeTerminal::readKey();
    }
};

// A small generator of its own for the scripts, apart from the game's dice.
class ScriptDice {
public:
    explicit ScriptDice(std::uint32_t seed) : state_(seed * 2654435761U + 1) {}
    std::uint32_t next(std::uint32_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % n;
    }

private:
    std::uint32_t state_;
};

enum class Script { yes, mixed };

// A player who answers when asked: the question just asked gets an answer of any shape
// the field rule knows, the replay question a yes of some shape, and now and then one
// or two more yeses come along for the questions to follow; every kind of separator
// joins them. So games go on until the answers run out.
class MixedPlayer {
public:
    MixedPlayer(std::uint32_t seed, int answers, bool typed)
        : dice_(seed), left_(answers), typed_(typed) {}

    std::string operator()(const std::string& output) {
        // "Y,N" is a yes that leaves a field behind on a stream, but not on a typed line.
        static constexpr std::array<std::string_view, 4> yeses = {"Y", " Y", "\"Y\"", "Y,N"};
        const std::uint32_t yesShapes = typed_ ? 4 : 3;
        std::string answers;
        if (left_ <= 0) return answers;
        --left_;
        std::string_view seen = output;
        if (typed_ && seen.ends_with("? ")) seen.remove_suffix(2);  // the prompt
        answers += seen.ends_with("PLAY AGAIN? Y/N\r\n") ? yeses.at(dice_.next(yesShapes))
                                                         : field();
        answers += separator();
        for (std::uint32_t more = dice_.next(4); more > 0 && more < 3 && left_ > 0; --more) {
            --left_;
            answers += yeses.at(dice_.next(yesShapes));
            answers += separator();
        }
        return answers;
    }

private:
    std::string field() {
        static constexpr std::array<std::string_view, 16> fields = {
            "Y", "Y",   "Y",     "N",       "y",      " Y",     "\tY", "Y ",
            "",  "YES", "\"Y\"", "\"Y,N\"", "\" Y\"", "A\"Y\"", "\"Y", "Y\tN",
        };
        const std::uint32_t kind = dice_.next(64);
        if (kind == 0) return std::string(4096 + dice_.next(10), 'Y');  // cut at the limit
        if (kind == 1 && !typed_) return std::string("Y\0N", 3);        // cut at the zero
        return std::string(fields.at(dice_.next(fields.size())));
    }
    std::string_view separator() {
        static constexpr std::array<std::string_view, 4> ends = {"\n", "\r\n", "\r", ","};
        return typed_ ? "\r" : ends.at(dice_.next(ends.size()));
    }

    ScriptDice dice_;
    int left_;
    bool typed_;
};

struct Case {
    std::uint32_t state;
    Script script;
    int answers;
    std::size_t readChunk;     // stream input: bytes per read
    bool typed;                // standard input a console (keys), not a stream
    bool screen;               // standard output a screen
    int width;                 // of the screen
    int loseOutputAfterReads;  // 0: never
};

std::vector<Case> cases() {
    std::vector<Case> all;
    constexpr std::array<std::size_t, 6> chunks = {1, 2, 7, 100, 4096, 65536};
    for (std::uint32_t i = 0; i < 48; ++i) {
        const std::uint32_t state = (i * 0x9E3779B1U) & 0xFFFFFFU;
        const bool mixed = i % 3 != 0;
        all.push_back({state, mixed ? Script::mixed : Script::yes, mixed ? 1500 : 3000,
                       chunks.at(i % chunks.size()), false, false, 80, i % 8 == 5 ? 40 : 0});
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t state = (i * 0x6C8E9CF5U + 12345U) & 0xFFFFFFU;
        const bool screen = i % 2 == 0;
        all.push_back(
            {state, i < 4 ? Script::yes : Script::mixed, 400, 7, true, screen, i < 4 ? 80 : 17, 0});
    }
    return all;
}

std::string describe(const Case& c) {
    std::ostringstream line;
    line << "state=" << c.state << " script=" << (c.script == Script::yes ? "yes" : "mixed")
         << " answers=" << c.answers << " chunk=" << c.readChunk
         << " input=" << (c.typed ? "keys" : "stream")
         << " output=" << (c.screen ? "screen" : "stream") << " width=" << c.width
         << " lose=" << c.loseOutputAfterReads;
    return line.str();
}

struct Played {
    std::string line;    // of the record
    std::string output;  // everything the game wrote
};

Played play(const Case& c) {
    RecordingTerminal terminal;
    terminal.readChunk = c.readChunk;
    terminal.consoleInput = c.typed;
    terminal.screen = c.screen;
    terminal.width = c.width;
    terminal.loseOutputAfterReads = c.loseOutputAfterReads;
    if (c.script == Script::mixed) {
        terminal.player = MixedPlayer(c.state, c.answers, c.typed);
    } else {
        for (int i = 0; i < c.answers; ++i) {
            if (c.typed) {
                terminal.type("Y\r");
            } else {
                terminal.input += "Y\n";
            }
        }
    }
    fakes::WiredGame wired(terminal, c.state);
    playLives(wired.game);

    Digest output;
    output.add(terminal.output);
    std::ostringstream line;
    line << describe(c) << " bytes=" << terminal.output.size() << " output=" << std::hex
         << output.value() << " reads=" << terminal.readPoints.value()
         << " dice=" << wired.random.state();
    return {line.str(), terminal.output};
}

// Where the transcript of a game that differs is written, for a look at what changed.
std::string writeTranscript(std::size_t game, const std::string& output) {
    std::string path = ::testing::TempDir() + "long-game-" + std::to_string(game) + ".transcript";
    std::ofstream(path, std::ios::binary) << output;
    return path;
}

struct RecordLine {
    int number;  // in the file, from 1
    std::string text;
};

std::vector<RecordLine> readRecord() {
    std::ifstream file(std::string(ROACHLIFE_FIXTURES) + "/long-games.record");
    std::vector<RecordLine> lines;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (!line.empty() && line.front() != '#') lines.push_back({number, line});
    }
    return lines;
}

// The names of the fields (name=value) in which two lines of the record differ.
std::string differingFields(const std::string& played, const std::string& recorded) {
    std::istringstream ours(played);
    std::istringstream theirs(recorded);
    std::string names;
    for (std::string a, b; ours >> a && theirs >> b;) {
        if (a != b) names.append(" ").append(a, 0, a.find('='));
    }
    return names;
}

TEST(LongGames, EveryByteReadAndDrawAsTheReferenceBuildMadeThem) {
    const std::vector<Case> all = cases();
    if (const char* target = std::getenv("ROACHLIFE_WRITE_RECORD")) {
        std::ofstream file(target, std::ios::binary);
        file << "# Long games of a reference build; see tests/unit/LongGameRecordTest.cpp.\n";
        for (const Case& c : all) file << play(c).line << "\n";
        GTEST_SKIP() << "record written to " << target;
    }
    const std::vector<RecordLine> record = readRecord();
    ASSERT_EQ(record.size(), all.size()) << "the record does not hold one line per game";
    std::size_t first = all.size();
    int differing = 0;
    std::ostringstream report;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Played played = play(all[i]);
        if (played.line == record[i].text) continue;
        ++differing;
        if (first != all.size()) continue;
        first = i;
        report << "the first game that differs is game " << i << ", line " << record[i].number
               << " of long-games.record, in" << differingFields(played.line, record[i].text)
               << ":\n  played   " << played.line << "\n  recorded " << record[i].text
               << "\n  its transcript is in " << writeTranscript(i, played.output);
    }
    EXPECT_EQ(differing, 0) << report.str();
}

}  // namespace
}  // namespace roachlife
