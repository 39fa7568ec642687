// A whole game with standard input and output redirected, over arbitrary input bytes.
// It must always come to its farewell, and print nothing but the game's own lines.
//
// Input: three bytes for the generator's state (so that every kind of day can come
// up), one byte for how the fake terminal hands the stream out and whether the output
// is lost part way, then the stream itself. The game's work is bounded by the input:
// every answer takes at least one byte until the end, and after it every answer is
// empty, so a life ends of hunger within 20 days and the replay question says no.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Check.hpp"
#include "game/Game.hpp"
#include "tests/support/FakeTerminal.hpp"
#include "tests/support/WiredGame.hpp"

namespace {

using namespace roachlife;

constexpr std::size_t maxInput = 8192;
constexpr std::size_t outputPerDay = 600;  // far more than the longest day prints
constexpr std::size_t daysAfterTheEnd = 30;

// Stops a game that prints on without end.
class BoundedTerminal : public fakes::FakeTerminal {
public:
    std::size_t limit = 0;
    std::size_t loseOutputAt = 0;  // 0: never
    std::size_t written = 0;

    void send(std::string_view bytes) override {
        written += bytes.size();
        FUZZ_CHECK(written <= limit);
        if (loseOutputAt != 0 && written >= loseOutputAt) lost = true;
        FakeTerminal::send(bytes);
    }
};

enum class Part { none, number, food, place, enemy, rating };

struct LineShape {
    std::string_view before;
    Part part;
    std::string_view after;
};

constexpr std::array shapes = {
    LineShape{"GOOD MORNING, ROACH.", Part::none, ""},
    LineShape{"THERE ARE NOW", Part::number, " ROACHES IN THE KITCHEN."},
    LineShape{"YOUR HUNGER LEVEL IS", Part::number, ""},
    LineShape{"YOU HAVE MADE", Part::number, " TRIPS FOR FOOD"},
    LineShape{"", Part::none, ""},
    LineShape{"YOU ARE NOW ", Part::place, ""},
    LineShape{"THERE'S NOTHING TO EAT HERE.", Part::none, ""},
    LineShape{"SOME OTHER ROACH WAS HERE FIRST", Part::none, ""},
    LineShape{"YOU SEE SOME ", Part::food, ""},
    LineShape{"DO YOU WANT TO STICK AROUND TO EAT? (Y/N)", Part::none, ""},
    LineShape{"QUICKLY, YOU DEVOUR THE ", Part::food, ""},
    LineShape{"YOU STOP TO EAT THE ", Part::food, ""},
    LineShape{"BUT SUDDENLY, A GIANT ", Part::enemy, " APPEARS!!"},
    LineShape{"YOU ESCAPE, BUT THE EXTERMINATOR", Part::none, ""},
    LineShape{"WIPES OUT MOST OF THE OTHER ROACHES IN THE KITCHEN", Part::none, ""},
    LineShape{"USING THE ABILITIES DEVELOPED BY YOUR KIND", Part::none, ""},
    LineShape{"THROUGH MILLIONS OF YEARS OF EVOLUTION", Part::none, ""},
    LineShape{"YOU ESCAPE", Part::none, ""},
    LineShape{"BUT YOU DON'T GET ANYTHING TO EAT.", Part::none, ""},
    LineShape{"YOU CRAWL ON, ENDLESSLY SEARCHING FOR FOOD.", Part::none, ""},
    LineShape{"YOU DIED OF HUNGER", Part::none, ""},
    LineShape{"PRESS RETURN TO CONTINUE", Part::none, ""},
    LineShape{"YOUR LIFE AS A COCKROACH IS OVER.", Part::none, ""},
    LineShape{"BUT YOUR SPECIES WILL LIVE ON FOREVER.", Part::none, ""},
    LineShape{"YOU LASTED", Part::number, " TRIPS"},
    LineShape{"YOU ARE A ", Part::rating, " ROACH."},
    LineShape{"WOULD YOU LIKE TO PLAY AGAIN? Y/N", Part::none, ""},
    LineShape{"BYE-BYE ROACH!", Part::none, ""},
};

// A number as the game prints its whole, non-negative values: a blank, then digits
// without leading zeros.
bool isGameNumber(std::string_view text) {
    if (text.size() < 2 || text[0] != ' ') return false;
    const std::string_view digits = text.substr(1);
    if (digits.size() > 1 && digits[0] == '0') return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <typename Table>
bool hasRowNamed(const Table& table, std::string_view name, int lastRow) {
    for (int r = 1; r <= lastRow; ++r) {
        if (table.row(r).name == name) return true;
    }
    return false;
}

bool isNamed(std::string_view text, Part part, const ContentTables& tables) {
    switch (part) {
        case Part::food: return hasRowNamed(tables.food, text, FoodTable::rowCount);
        // Row 10 is never where the roach is.
        case Part::place: return hasRowNamed(tables.places, text, PlaceTable::rowCount - 1);
        case Part::enemy: return hasRowNamed(tables.enemies, text, EnemyTable::rowCount);
        case Part::rating:
            return text == "SUPER" || text == "WONDER" || text == "GOOD" ||
                   text == "NOT VERY SMART";
        case Part::number: return isGameNumber(text);
        case Part::none: return text.empty();
    }
    return false;
}

bool isGameLine(std::string_view line, const ContentTables& tables) {
    return std::ranges::any_of(shapes, [&](const LineShape& shape) {
        if (line.size() < shape.before.size() + shape.after.size()) return false;
        if (!line.starts_with(shape.before) || !line.ends_with(shape.after)) return false;
        const std::string_view middle = line.substr(
            shape.before.size(), line.size() - shape.before.size() - shape.after.size());
        return isNamed(middle, shape.part, tables);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > maxInput) return 0;
    const auto state = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16);
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);

    BoundedTerminal terminal;
    terminal.input = input;
    terminal.readChunk = 1 + data[3] % 8;
    terminal.limit = (input.size() + daysAfterTheEnd) * outputPerDay;
    if (data[3] & 0x80) terminal.loseOutputAt = 1 + (data[3] & 0x70) * 16;
    fakes::WiredGame wired(terminal, state);
    playLives(wired.game);

    const std::string& output = terminal.output;
    FUZZ_CHECK(output.ends_with("\r\nBYE-BYE ROACH!\r\n"));
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos);
        const std::string_view line(output.data() + start, end - start);
        if (!isGameLine(line, wired.tables)) {
            std::fprintf(stderr, "not a line of the game: [%.*s]\n", static_cast<int>(line.size()),
                         line.data());
            FUZZ_CHECK(false);
        }
        start = end + 2;
    }
    return 0;
}
