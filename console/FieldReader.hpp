#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/Terminal.hpp"

namespace roachlife {

// Where a field's bytes come from: a typed line or standard input. The bytes at hand
// are a window that next() reads without a call; the source fills it again only when
// it runs out. Sources hold where their window points, so they are neither copied nor
// moved as sources.
class ByteSource {
public:
    static constexpr int endOfInput = -1;

    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;

    // The next byte (0 to 255), or endOfInput.
    int next() {
        if (next_ == end_ && !refill()) return endOfInput;
        return static_cast<unsigned char>(*next_++);
    }
    // Hands back the byte next() has just returned (not endOfInput), so that the next
    // call of next() returns it again.
    void giveBack() { --next_; }
    // Consumes the next byte if it is `byte`. A source that would have to wait for
    // that byte may decide when it reads next instead.
    virtual void skipIfNext(int byte) {
        const int next = this->next();
        if (next != byte && next != endOfInput) giveBack();
    }

protected:
    // Puts the next bytes in the window; false, with the window left empty, when
    // there are none.
    virtual bool refill() = 0;
    void setWindow(const char* begin, const char* end) {
        next_ = begin;
        end_ = end;
    }
    bool windowEmpty() const { return next_ == end_; }

private:
    const char* next_ = nullptr;
    const char* end_ = nullptr;
};

// The line typed at a console ask, read from its first byte.
class AnswerLine final : public ByteSource {
public:
    explicit AnswerLine(std::string bytes) : bytes_(std::move(bytes)) {}

protected:
    bool refill() override;

private:
    std::string bytes_;
    bool windowSet_ = false;  // the whole line is the one window
};

// Standard input read as a byte stream, its window a buffer filled by one read. Once
// the stream has ended it stays ended. The buffer is on the heap: a source may be made
// on the stack, and the web build's stack is 64 KiB in all.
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
    static constexpr std::size_t bufferSize = std::size_t{64} * 1024;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(bufferSize);
    int skipped_ = endOfInput;
    bool ended_ = false;
};

// The longest field; a longer run of bytes is cut there.
inline constexpr std::size_t maxFieldLength = 4096;

// Reads the next field: blanks and tabs skipped; then a quoted field up to its closing
// quote, or a plain one up to a comma; a line end (LF, CR, CR LF) or the end of input
// ends either kind. The field is cut at its first zero byte.
std::string readField(ByteSource& source);

}  // namespace roachlife
