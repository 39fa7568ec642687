// The interactive baseline of the benchmarks: the least a program can do that talks
// to a driver through pipes as the game does, a reply of 200 bytes before every read
// of a line. The reply ends in the game's pause question, so that the driver waits
// for both alike.
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include "bench/WriteAll.hpp"

namespace {

constexpr std::size_t replySize = 200;
constexpr std::string_view question = "PRESS RETURN TO CONTINUE\r\n";

// Reads up to the end of a line; false at the end of the input.
bool readLine() {
    std::array<char, 256> bytes{};
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (got <= 0) return false;
        if (std::string_view(bytes.data(), static_cast<std::size_t>(got)).find('\n') !=
            std::string_view::npos)
            return true;
    }
}

}  // namespace

int main() {
    const std::string reply = std::string(replySize - question.size(), 'X') + std::string(question);
    while (writeAll(reply) && readLine()) {
    }
    return 0;
}
