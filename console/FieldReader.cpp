#include "console/FieldReader.hpp"

#include <algorithm>
#include <utility>

namespace roachlife {

namespace {

constexpr int blank = ' ';
constexpr int tab = '\t';
constexpr int quote = '"';
constexpr int comma = ',';
constexpr int lineFeed = '\n';
constexpr int carriageReturn = '\r';

bool isBlank(int byte) { return byte == blank || byte == tab; }

int skipBlanks(ByteSource& source) {
    int byte = source.next();
    while (isBlank(byte)) byte = source.next();
    return byte;
}

// True when byte is a line end, which is then consumed whole.
bool consumedLineEnd(ByteSource& source, int byte) {
    if (byte == lineFeed) return true;
    if (byte != carriageReturn) return false;
    source.skipIfNext(lineFeed);  // after CR, a LF right behind it is the same line end
    return true;
}

// What follows a closing quote or a field cut at the length limit: blanks, then one
// separator at most; anything else is left for the next read.
void finishField(ByteSource& source) {
    const int byte = skipBlanks(source);
    if (byte == ByteSource::endOfInput || byte == comma || consumedLineEnd(source, byte)) return;
    source.giveBack();
}

}  // namespace

bool AnswerLine::refill() {
    if (windowSet_) return false;
    windowSet_ = true;
    setWindow(bytes_.data(), bytes_.data() + bytes_.size());
    return !bytes_.empty();
}

bool StreamSource::refill() {
    while (!ended_) {
        // Whoever drives the game must see its question before it has to answer.
        terminal_.flush();
        const std::size_t got = terminal_.readInput(buffer_.get(), bufferSize);
        ended_ = got == 0;
        const char* begin = buffer_.get();
        const char* end = begin + got;
        if (got > 0 && std::exchange(skipped_, endOfInput) == static_cast<unsigned char>(*begin))
            ++begin;
        setWindow(begin, end);
        if (begin != end) return true;
    }
    return false;
}

std::string readField(ByteSource& source) {
    std::string field;
    int byte = skipBlanks(source);
    const bool quoted = byte == quote;
    if (quoted) byte = source.next();
    for (;;) {
        if (byte == ByteSource::endOfInput || consumedLineEnd(source, byte)) break;
        if (quoted && byte == quote) {
            finishField(source);
            break;
        }
        if (!quoted && byte == comma) break;
        field.push_back(static_cast<char>(byte));
        if (field.size() == maxFieldLength) {
            finishField(source);
            break;
        }
        byte = source.next();
    }
    field.erase(std::find(field.begin(), field.end(), '\0'), field.end());
    return field;
}

}  // namespace roachlife
