// The stream's anchor in the benchmarks: the game's own output of a scripted game,
// recorded once, written again through pipes in the chunks the game writes it, read for
// read, with none of the game's work. Like the game it sends up to 64 KiB at a time,
// when more would overflow that and before every read of its 64 KiB input buffer; each
// line end read is an answer, after which the output up to the next question is sent
// on. When the input ends the rest follows at once, as the game's answers are then all
// empty.
//     replay OUTPUT PIECES < answers > copy
// PIECES holds the lengths of the output's pieces as 32-bit numbers in the machine's
// byte order: the first piece comes before any answer, each later one after an answer
// (bench/run.py cuts the output after each question).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/WriteAll.hpp"

namespace {

constexpr std::size_t queueSize = std::size_t{64} * 1024;
constexpr std::size_t inputSize = std::size_t{64} * 1024;

// The whole file mapped, its pages the page cache's own: nothing is copied before the
// kernel copies the chunks into the pipe, as it copies the game's.
std::string_view mapFile(const char* path) {
    const int file = ::open(path, O_RDONLY);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0 || status.st_size == 0) return {};
    const auto size = static_cast<std::size_t>(status.st_size);
    void* const bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
    ::close(file);
    if (bytes == MAP_FAILED) return {};
    return {static_cast<const char*>(bytes), size};
}

// The output cut into its pieces, from the lengths in PIECES; false if they do not
// add up to the output.
bool cut(std::string_view output, std::string_view lengths, std::vector<std::string_view>& pieces) {
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= lengths.size();
         at += sizeof(std::uint32_t)) {
        std::uint32_t length = 0;
        std::memcpy(&length, lengths.data() + at, sizeof length);
        if (length > output.size()) return false;
        pieces.push_back(output.substr(0, length));
        output.remove_prefix(length);
    }
    return output.empty();
}

// The game's queue without its copies: the pieces queued one after another are always
// one run of the recording, so the queue is that run, written from where it lies.
class Queue {
public:
    void write(std::string_view piece) {
        if (piece.size() > queueSize - queued_.size()) {
            flush();
            if (piece.size() > queueSize) {
                writeAll(piece);
                return;
            }
        }
        queued_ = queued_.empty() ? piece
                                  : std::string_view(queued_.data(), queued_.size() + piece.size());
    }
    void flush() {
        writeAll(queued_);
        queued_ = {};
    }

private:
    std::string_view queued_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> pieces;
    if (argc != 3 || !cut(mapFile(argv[1]), mapFile(argv[2]), pieces) || pieces.empty()) {
        std::fputs(
            "usage: replay OUTPUT PIECES < answers, the pieces' lengths adding up to OUTPUT\n",
            stderr);
        return 2;
    }
    Queue queue;
    std::size_t next = 0;
    queue.write(pieces[next++]);
    const auto input = std::make_unique<char[]>(inputSize);
    for (;;) {
        queue.flush();
        const ssize_t got = ::read(STDIN_FILENO, input.get(), inputSize);
        if (got <= 0) break;
        for (const char byte : std::string_view(input.get(), static_cast<std::size_t>(got))) {
            if (byte == '\n' && next < pieces.size()) queue.write(pieces[next++]);
        }
    }
    while (next < pieces.size()) queue.write(pieces[next++]);
    queue.flush();
    return 0;
}
