#pragma once

#include <string>

#include "console/Console.hpp"
#include "console/FieldReader.hpp"
#include "console/Terminal.hpp"

namespace roachlife {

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
