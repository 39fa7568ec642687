#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace roachlife {

// Where a field's bytes come from: a typed line or standard input.
class ByteSource {
public:
    static constexpr int endOfInput = -1;

    virtual ~ByteSource() = default;
    // The next byte (0 to 255), or endOfInput.
    virtual int next() = 0;
    // Hands one byte back, so that the next call of next() returns it first.
    virtual void giveBack(int byte) = 0;
    // Consumes the next byte if it is `byte`. A source that would have to wait for
    // that byte may decide when it reads next instead.
    virtual void skipIfNext(int byte) {
        const int next = this->next();
        if (next != byte && next != endOfInput) giveBack(next);
    }
};

// The line typed at the latest console ask, read from a read position.
class AnswerLine : public ByteSource {
public:
    AnswerLine() = default;
    explicit AnswerLine(std::string bytes) : bytes_(std::move(bytes)) {}

    int next() override;
    void giveBack(int byte) override;

private:
    std::string bytes_;
    std::size_t readPosition_ = 0;
};

// The longest field; a longer run of bytes is cut there.
inline constexpr std::size_t maxFieldLength = 4096;

// Reads the next field: blanks and tabs skipped; then a quoted field up to its closing
// quote, or a plain one up to a comma; a line end (LF, CR, CR LF) or the end of input
// ends either kind. The field is cut at its first zero byte.
std::string readField(ByteSource& source);

}  // namespace roachlife
