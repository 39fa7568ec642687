#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/AnswerReader.hpp"
#include "console/FieldReader.hpp"
#include "tests/support/FakeTerminal.hpp"

namespace roachlife {
namespace {

using fakes::FakeTerminal;
using namespace std::string_literals;

// The answers that count asks in a row take from a stream holding input. Small read
// chunks make fields and line ends straddle reads.
std::vector<std::string> streamAnswers(const std::string& input, std::size_t count) {
    FakeTerminal terminal;
    terminal.input = input;
    terminal.readChunk = 3;
    Console console(terminal);
    AnswerReader reader(terminal, console);
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < count; ++i) answers.push_back(reader.askAnswer());
    return answers;
}

struct FieldCase {
    std::string input;
    std::vector<std::string> answers;
};

TEST(FieldRule, StreamFields) {
    const std::string a4096(4096, 'A');
    // clang-format off
    const FieldCase cases[] = {
        {"Y\n", {"Y", ""}},
        {"y\nYES\nN\n\n", {"y", "YES", "N", ""}},
        {" Y\n\tY\n", {"Y", "Y"}},                 // blanks and tabs before are skipped
        {"Y \nY  \n", {"Y ", "Y  "}},              // ... and kept after
        {"   \n", {""}},
        {"Y,N\n", {"Y", "N"}},
        {"YES NO\n", {"YES NO"}},
        {"Y\r\nN\r\n", {"Y", "N", ""}},
        {"Y\rN\rX", {"Y", "N", "X"}},              // CR alone ends a line
        {"\n\nY\n", {"", "", "Y"}},
        {"\"Y\"\nN\n", {"Y", "N"}},                // quoted, line end after it consumed
        {"\"Y\n", {"Y", ""}},                      // no closing quote: the line end ends it
        {"\" Y\"\n", {" Y"}},
        {"\"Y,N\"\n", {"Y,N"}},
        {"A\"Y\"\n", {"A\"Y\""}},                  // a quote inside a plain field is a byte
        {"\"Y\"  ,N\n", {"Y", "N"}},               // blanks, then the comma, after a quote
        {"\"Y\" \r\nN\n", {"Y", "N"}},
        {"\"Y\"N\n", {"Y", "N"}},                  // a byte after the quote is given back
        {"\"\",Y\n", {"", "Y"}},
        {"Y\0Z\nN\n"s, {"Y", "N"}},                // cut at the first zero byte
        {std::string("\0Y\n", 3), {""}},
        {"\xE9\xFF,\x80\n", {"\xE9\xFF", "\x80"}}, // high bytes are ordinary characters
        {"", {"", "", ""}},                        // at the end, empty at once, always
        {"Y", {"Y", ""}},
        {"Y,", {"Y", ""}},
        {std::string(5000, 'A') + "\n", {a4096, std::string(904, 'A'), ""}},
        {" " + a4096 + "  ,B\n", {a4096, "B"}},    // the limit, then blanks and a comma
        {a4096 + "\r\nB\n", {a4096, "B"}},         // the limit, then a line end
        {"\"" + a4096 + "\"X\n", {a4096, "X"}},    // the quote after the limit comes back
    };
    // clang-format on
    for (const auto& [input, answers] : cases) {
        EXPECT_EQ(streamAnswers(input, answers.size()), answers) << ::testing::PrintToString(input);
    }
}

TEST(FieldRule, TypedLineGivesItsFirstField) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"Y", "Y"},           {"        Y", "Y"},   {"Y ", "Y "},
        {"Y,NO", "Y"},        {"\"Y\"", "Y"},       {"\"Y", "Y"},
        {"\" Y\"", " Y"},     {"\"Y,N\"", "Y,N"},   {"A\"Y\"", "A\"Y\""},
        {"", ""},             {"    ", ""},
    };
    // clang-format on
    for (const auto& [typed, answer] : cases) {
        AnswerLine line(typed);
        EXPECT_EQ(readField(line), answer) << typed;
    }
    AnswerLine longLine("  " + std::string(5000, 'B'));
    EXPECT_EQ(readField(longLine), std::string(4096, 'B'));
}

}  // namespace
}  // namespace roachlife

namespace roachlife {
namespace {

// A driver that ends its answers with CR alone must get the next question before
// it sends anything more.
TEST(FieldRule, AnAnswerEndedByCrDoesNotWaitForTheNextByte) {
    fakes::FakeTerminal terminal;
    Console console(terminal);
    AnswerReader reader(terminal, console);
    std::vector<std::string> questionsSeen;
    terminal.player = [&questionsSeen, answers = 0](const std::string& output) mutable {
        questionsSeen.push_back(output);
        return ++answers == 1 ? std::string("Y\r") : std::string("\nN\r\n");
    };
    console.printText("FIRST?", true);
    EXPECT_EQ(reader.askAnswer(), "Y");
    console.printText("SECOND?", true);
    EXPECT_EQ(reader.askAnswer(), "N");  // the LF that came late still ended the first line
    EXPECT_EQ(questionsSeen, (std::vector<std::string>{"FIRST?\r\n", "FIRST?\r\nSECOND?\r\n"}));
}

}  // namespace
}  // namespace roachlife
