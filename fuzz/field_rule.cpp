// The field rule over arbitrary bytes on standard input, asked until the input is used up.
//
// Input: one byte choosing how the fake terminal hands the stream out (how many bytes a
// read gives), one byte naming the ask after which standard output is lost (0: never),
// then the stream itself.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Check.hpp"
#include "console/AnswerReader.hpp"
#include "tests/support/FakeTerminal.hpp"

namespace {

using roachlife::AnswerLine;
using roachlife::AnswerReader;
using roachlife::Console;
using roachlife::fakes::FakeTerminal;

constexpr std::array<std::size_t, 6> readSizes = {1, 2, 3, 7, 64, 65536};

std::vector<std::string> answersOf(const std::string& input, std::size_t readSize,
                                   std::size_t lostAfter) {
    FakeTerminal terminal;
    terminal.input = input;
    terminal.readChunk = readSize;
    Console console(terminal);
    AnswerReader reader(terminal, console);
    // Every ask takes at least one byte until the end, so this many asks use it all up;
    // the extra ones must come back empty at once.
    const std::size_t asks = input.size() + 3;
    std::vector<std::string> answers;
    for (std::size_t ask = 1; ask <= asks; ++ask) {
        answers.push_back(reader.askAnswer());
        if (ask == lostAfter) terminal.lost = true;
    }
    FUZZ_CHECK(terminal.input.empty() || lostAfter != 0);
    FUZZ_CHECK(terminal.output.empty());  // a stream ask shows nothing
    return answers;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t readSize = readSizes[data[0] % readSizes.size()];
    const std::size_t lostAfter = data[1] % 8;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::vector<std::string> answers = answersOf(input, readSize, lostAfter);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& answer = answers[i];
        FUZZ_CHECK(answer.size() <= roachlife::maxFieldLength);
        FUZZ_CHECK(answer.find('\0') == std::string::npos);
        FUZZ_CHECK(answer.find_first_of("\r\n") == std::string::npos);
        if (lostAfter != 0 && i >= lostAfter) FUZZ_CHECK(answer.empty());
    }
    FUZZ_CHECK(answers.back().empty() && answers[answers.size() - 2].empty());

    // How the bytes arrive must not change what they mean.
    FUZZ_CHECK(answersOf(input, 65536, lostAfter) == answers);

    // The rule reads a typed line as it reads the stream: the bytes up to the first
    // line end, taken as a typed line, give the stream's first answer. (The editor puts
    // no control codes in a line, but the rule must not rely on that, so they stay.)
    AnswerLine typed(input.substr(0, input.find_first_of("\r\n")));
    const std::string first = roachlife::readField(typed);
    FUZZ_CHECK(first == answers.front());

    // A plain field has no comma, and blanks before any field are skipped.
    const auto start = std::find_if_not(input.begin(), input.end(), isBlank);
    if (start == input.end() || *start != '"') FUZZ_CHECK(first.find(',') == std::string::npos);
    if (start == input.end() || *start != '"') FUZZ_CHECK(first.empty() || !isBlank(first.front()));
    return 0;
}
