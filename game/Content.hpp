#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace roachlife {

// The built-in content: the three tables written out row by row as one list of texts.
class ContentStream {
public:
    static constexpr std::size_t itemCount = 62;

    // Puts the cursor on item 1.
    void rewind() { cursor_ = 1; }
    // The item under the cursor; the cursor moves on. Past the last item it gives "".
    std::string_view nextItem();
    // Number of the next item to be read, from 1 (itemCount + 1 once all are read).
    std::size_t cursor() const { return cursor_; }

private:
    std::size_t cursor_ = 1;
};

// Every cell is kept as text, byte for byte the item it was read from.
struct FoodEntry {
    std::string name;
    std::string nourishment;
};

struct PlaceEntry {
    std::string name;
    std::string danger;
    std::string foodFlag;
};

struct EnemyEntry {
    std::string name;
    std::string threat;
};

// Rows are numbered from 1 to Rows; callers pass only numbers in that range.
template <typename Entry, int Rows>
class ContentTable {
public:
    static constexpr int rowCount = Rows;

    const Entry& row(int number) const { return rows_.at(static_cast<std::size_t>(number - 1)); }
    Entry& row(int number) { return rows_.at(static_cast<std::size_t>(number - 1)); }

private:
    std::array<Entry, Rows> rows_{};
};

using FoodTable = ContentTable<FoodEntry, 8>;
using PlaceTable = ContentTable<PlaceEntry, 10>;
using EnemyTable = ContentTable<EnemyEntry, 8>;

struct ContentTables {
    FoodTable food;
    PlaceTable places;
    EnemyTable enemies;
};

// Reads food, place and enemy rows from wherever the cursor stands: 62 items in all.
ContentTables loadContentTables(ContentStream& stream);

// The number a text cell stands for; 0 when no number can be read. Never fails.
double decimalValue(std::string_view text);

}  // namespace roachlife
