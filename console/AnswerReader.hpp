#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/Console.hpp"
#include "console/FieldReader.hpp"
#include "console/Terminal.hpp"

namespace roachlife {

// Standard input read as a byte stream, its window a buffer filled by one read. Once
// the stream has ended it stays ended.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(Terminal& terminal) : terminal_(terminal) {}

    // The byte after a CR may be a while coming: the game answers first, and a LF
    // that then comes is dropped by the next read.
    void skipIfNext(int byte) override {
        if (windowEmpty()) {
            skipped_ = byte;
        } else {
            ByteSource::skipIfNext(byte);
        }
    }
    // No more bytes, ever: what the stream still holds is not read, nor what was
    // already taken into the buffer.
    void close() {
        ended_ = true;
        skipped_ = endOfInput;
        setWindow(nullptr, nullptr);
    }

protected:
    bool refill() override;

private:
    Terminal& terminal_;
    std::array<char, 65536> buffer_{};
    int skipped_ = endOfInput;
    bool ended_ = false;
};

// The game's one way to ask the player: "? ", a typed and edited line, its first field.
// On a file or a pipe it prints nothing and takes the next field of the stream.
class AnswerReader {
public:
    AnswerReader(Terminal& terminal, Console& console)
        : terminal_(terminal), console_(console), stream_(terminal) {}

    std::string askAnswer();

private:
    std::string editLine();

    Terminal& terminal_;
    Console& console_;
    StreamSource stream_;
    bool consoleEnded_ = false;
};

// The answer test of both of the game's questions.
inline bool isYes(const std::string& answer) { return answer == "Y"; }

}  // namespace roachlife
