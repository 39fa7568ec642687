#include "game/Content.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "game/DecimalConversion.hpp"

namespace roachlife {

namespace {

using namespace std::string_view_literals;

// Food (name, nourishment), then places (name, danger, foodFlag), then enemies (name, threat).
// clang-format off
constexpr std::array<std::string_view, ContentStream::itemCount> items = {
    "CAKE"sv, "5"sv,
    "OLD BANANA"sv, "3"sv,
    "BREAD CRUMBS"sv, "2"sv,
    "ORANGE RIND"sv, "2"sv,
    "SALAMI"sv, "3"sv,
    "SOAP"sv, "0"sv,
    "FINGERNAIL CLIPPINGS"sv, "1"sv,
    "CAT FOOD"sv, "4"sv,

    "BEHIND REFRIGERATOR"sv, "2"sv, "1"sv,
    "UNDER SINK"sv, "2"sv, "1"sv,
    "ON COUNTER"sv, "8"sv, "1"sv,
    "ALONG THE WALL"sv, "3"sv, "1"sv,
    "IN MIDDLE OF FLOOR"sv, "9"sv, "1"sv,
    "UNDER TABLE"sv, "6"sv, "1"sv,
    "ON CEILING"sv, "1"sv, "0"sv,
    "ON TABLE"sv, "9"sv, "1"sv,
    "INSIDE WALL"sv, "0"sv, "0"sv,
    "UNDER TOASTER"sv, "3"sv, "1"sv,

    "EXTERMINATOR"sv, "99"sv,
    "CAT"sv, "9"sv,
    "FOOT"sv, "2"sv,
    "HAND"sv, "5"sv,
    "POISON SPRAY"sv, "8"sv,
    "ROACH MOTEL"sv, "4"sv,
    "ROLLED UP NEWSPAPER"sv, "2"sv,
    "LIZARD"sv, "8"sv,
};
// clang-format on

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// The base named by the letter after '&', or 0 when it names none.
int radixFor(char letter) {
    switch (letter) {
        case 'H':
        case 'h': return 16;
        case 'O':
        case 'o': return 8;
        case 'B':
        case 'b': return 2;
        default: return 0;
    }
}

// The value of a digit or letter as a digit, or a value no base accepts.
int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::numeric_limits<int>::max();
}

// Accumulating in double lets an absurdly long run of digits grow towards infinity
// instead of wrapping round.
double wholeNumber(std::string_view digits, int radix) {
    double value = 0.0;
    for (char c : digits) {
        const int digit = digitValue(c);
        if (digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

bool isSign(char c) { return c == '+' || c == '-'; }

bool isExponentMarker(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The longest leading run that reads as a decimal number, converted; 0 when there is none.
double decimalNumber(std::string_view text) {
    std::size_t end = 0;
    if (end < text.size() && isSign(text[end])) ++end;
    const std::size_t mantissaStart = end;
    end = skipDigits(text, end);
    std::size_t mantissaDigits = end - mantissaStart;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = skipDigits(text, end + 1);
        mantissaDigits += fractionEnd - end - 1;
        end = fractionEnd;
    }
    if (mantissaDigits == 0) return 0.0;

    // An exponent marker only belongs to the number when digits follow it.
    if (end < text.size() && isExponentMarker(text[end])) {
        std::size_t exponentStart = end + 1;
        if (exponentStart < text.size() && isSign(text[exponentStart])) ++exponentStart;
        const std::size_t exponentEnd = skipDigits(text, exponentStart);
        if (exponentEnd > exponentStart) end = exponentEnd;
    }

    // The library's conversions take only E for the exponent.
    std::string number(text.substr(0, end));
    for (char& c : number) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    return nearestDouble(number);
}

// Up to this many digits a whole number is exact in a double, so adding them up gives
// what the general conversion would.
constexpr std::size_t exactDigits = 15;

// The value of a text that is nothing but a short run of digits, as every numeric cell
// of the content is; nothing when the text is anything else.
std::optional<double> plainWholeNumber(std::string_view text) {
    if (text.empty() || text.size() > exactDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<double>(value);
}

}  // namespace

std::string_view ContentStream::nextItem() {
    if (cursor_ > itemCount) return {};
    return items[cursor_++ - 1];
}

ContentTables loadContentTables(ContentStream& stream) {
    ContentTables tables;
    for (int r = 1; r <= FoodTable::rowCount; ++r) {
        FoodEntry& food = tables.food.row(r);
        food.name = stream.nextItem();
        food.nourishment = stream.nextItem();
    }
    for (int r = 1; r <= PlaceTable::rowCount; ++r) {
        PlaceEntry& place = tables.places.row(r);
        place.name = stream.nextItem();
        place.danger = stream.nextItem();
        place.foodFlag = stream.nextItem();
    }
    for (int r = 1; r <= EnemyTable::rowCount; ++r) {
        EnemyEntry& enemy = tables.enemies.row(r);
        enemy.name = stream.nextItem();
        enemy.threat = stream.nextItem();
    }
    return tables;
}

double decimalValue(std::string_view text) {
    if (const auto plain = plainWholeNumber(text)) return *plain;
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0.0;
    text.remove_prefix(start);
    if (text.size() >= 2 && text[0] == '&') {
        const int radix = radixFor(text[1]);
        if (radix != 0) return wholeNumber(text.substr(2), radix);
    }
    return decimalNumber(text);
}

}  // namespace roachlife
