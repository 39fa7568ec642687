#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/Console.hpp"
#include "console/FieldReader.hpp"
#include "console/Terminal.hpp"

namespace roachlife {

// Standard input read as a byte stream, with room to give one byte back. Once the
// stream has ended it stays ended.
class StreamSource : public ByteSource {
public:
    StreamSource(Terminal& terminal, Console& console) : terminal_(terminal), console_(console) {}

    int next() override;
    void giveBack(int byte) override;
    // The byte after a CR may be a while coming: the game answers first, and a LF
    // that then comes is dropped by the next read.
    void skipIfNext(int byte) override { skipped_ = byte; }
    // No more bytes, ever: what the stream still holds is not read, nor what was
    // already taken into the buffer.
    void close() {
        ended_ = true;
        skipped_ = endOfInput;
        start_ = end_;
        givenBack_ = endOfInput;
    }

private:
    Terminal& terminal_;
    Console& console_;
    std::array<char, 65536> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    int givenBack_ = endOfInput;
    int skipped_ = endOfInput;
    bool ended_ = false;
};

// The game's one way to ask the player: "? ", a typed and edited line, its first field.
// On a file or a pipe it prints nothing and takes the next field of the stream.
class AnswerReader {
public:
    AnswerReader(Terminal& terminal, Console& console)
        : terminal_(terminal), console_(console), stream_(terminal, console) {}

    std::string askAnswer();

private:
    std::string askConsole();
    std::string editLine();

    Terminal& terminal_;
    Console& console_;
    StreamSource stream_;
    AnswerLine line_;
    bool consoleEnded_ = false;
};

// The answer test of both of the game's questions.
inline bool isYes(const std::string& answer) { return answer == "Y"; }

}  // namespace roachlife
