/*
 * Checks the built-in content from the raw stream up to the loaded tables, against copies of the
 * rules' tables written out by hand. One group reads the stream item by item and compares it with
 * those rows laid end to end; another loads the tables and compares them cell by cell. The cells
 * stay text throughout, so the last group covers decimalValue, which turns such a text into a
 * number. Reading moves a stream's cursor on, so the tests that need a stream start from a new
 * one.
 */
#include "game/Content.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace roachlife {
namespace {

// Makes no rewind, so it also relies on a new stream standing at its first item.
std::vector<std::string> allItems() {
    ContentStream stream;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < ContentStream::itemCount; ++i)
        items.emplace_back(stream.nextItem());
    return items;
}

// Items and rows are numbered from 1, as the stream and the tables number them.
template <typename Item>
const Item& item(const std::vector<Item>& items, int number) {
    // Number 8 of foodRows is index 7, CAT FOOD. A number of 0 turns into a huge index in the
    // conversion, and at throws for it instead of reading stray memory.
    return items.at(static_cast<std::size_t>(number - 1));
}

ContentTables loadedTables() {
    ContentStream stream;
    return loadContentTables(stream);
}

using Cells = std::vector<std::string>;

// The rules' three tables, every row and every cell, written out from them by hand.
// clang-format off
const std::vector<Cells> foodRows = {
    {"CAKE", "5"}, {"OLD BANANA", "3"}, {"BREAD CRUMBS", "2"}, {"ORANGE RIND", "2"},
    {"SALAMI", "3"}, {"SOAP", "0"}, {"FINGERNAIL CLIPPINGS", "1"}, {"CAT FOOD", "4"},
};
// Name, danger and food flag: three cells a row, where foods and enemies have two.
const std::vector<Cells> placeRows = {
    {"BEHIND REFRIGERATOR", "2", "1"}, {"UNDER SINK", "2", "1"}, {"ON COUNTER", "8", "1"},
    {"ALONG THE WALL", "3", "1"}, {"IN MIDDLE OF FLOOR", "9", "1"}, {"UNDER TABLE", "6", "1"},
    {"ON CEILING", "1", "0"}, {"ON TABLE", "9", "1"}, {"INSIDE WALL", "0", "0"},
    {"UNDER TOASTER", "3", "1"},
};
const std::vector<Cells> enemyRows = {
    {"EXTERMINATOR", "99"}, {"CAT", "9"}, {"FOOT", "2"}, {"HAND", "5"}, {"POISON SPRAY", "8"},
    {"ROACH MOTEL", "4"}, {"ROLLED UP NEWSPAPER", "2"}, {"LIZARD", "8"},
};
// clang-format on

// The stream is the three tables row by row, food first, then places, then enemies.
TEST(ContentStream, HoldsTheTablesRowByRow) {
    std::vector<std::string> expected;
    for (const auto* rows : {&foodRows, &placeRows, &enemyRows}) {
        for (const Cells& row : *rows) expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(allItems(), expected);
}

TEST(ContentStream, TextsAreUpperCaseAndTrimmed) {
    std::string longest;
    for (const std::string& text : allItems()) {
        // An empty text has to end the test here, since front and back are undefined on it.
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ') << text;
        EXPECT_NE(text.back(), ' ') << text;
        for (char c : text)
            EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << text;
        // Only a strictly longer text takes over, so the first of several equally long ones would
        // be kept.
        if (text.size() > longest.size()) longest = text;
    }
    EXPECT_EQ(longest, "FINGERNAIL CLIPPINGS");
    EXPECT_EQ(longest.size(), 20U);
}

TEST(ContentStream, RewindStartsAgainAtTheFirstItem) {
    ContentStream stream;
    // Reading to the very end first makes the rewind cross the whole stream.
    for (std::size_t i = 0; i < ContentStream::itemCount; ++i) stream.nextItem();
    stream.rewind();
    // The cursor is the number of the item that is read next.
    EXPECT_EQ(stream.cursor(), 1U);
    EXPECT_EQ(stream.nextItem(), "CAKE");
}

// Every row of every table, each cell in its column: a loader that took the columns in
// another order, or a table from another part of the stream, misses some of them.
TEST(ContentLoad, EveryRowOfEachTableAsTheRulesGiveIt) {
    const ContentTables tables = loadedTables();
    // A mismatch has to stop the test: with too few rows in a table the loops would pass over
    // expected rows, and with too many item would throw.
    ASSERT_EQ(FoodTable::rowCount, static_cast<int>(foodRows.size()));
    ASSERT_EQ(PlaceTable::rowCount, static_cast<int>(placeRows.size()));
    ASSERT_EQ(EnemyTable::rowCount, static_cast<int>(enemyRows.size()));
    for (int r = 1; r <= FoodTable::rowCount; ++r) {
        const FoodEntry& food = tables.food.row(r);
        // The outer parentheses keep the comma between the braces from splitting the macro's
        // arguments. Cells are compared as text, so "05" would not pass for "5".
        EXPECT_EQ((Cells{food.name, food.nourishment}), item(foodRows, r)) << "food row " << r;
    }
    for (int r = 1; r <= PlaceTable::rowCount; ++r) {
        const PlaceEntry& place = tables.places.row(r);
        EXPECT_EQ((Cells{place.name, place.danger, place.foodFlag}), item(placeRows, r))
            << "place row " << r;
    }
    for (int r = 1; r <= EnemyTable::rowCount; ++r) {
        const EnemyEntry& enemy = tables.enemies.row(r);
        EXPECT_EQ((Cells{enemy.name, enemy.threat}), item(enemyRows, r)) << "enemy row " << r;
    }
}

TEST(ContentLoad, ReadsAllSixtyTwoItems) {
    ContentStream stream;
    const ContentTables tables = loadContentTables(stream);
    // 8 foods of 2 cells, 10 places of 3 and 8 enemies of 2 make 16 + 30 + 16 = 62, and the cursor
    // stands one past the last.
    EXPECT_EQ(stream.cursor(), 63U);
    EXPECT_EQ(tables.enemies.row(EnemyTable::rowCount).threat, "8");
}

TEST(ContentLoad, SoapFeedsNothing) {
    const ContentTables tables = loadedTables();
    const FoodEntry& soap = tables.food.row(6);
    EXPECT_EQ(soap.name, "SOAP");
    EXPECT_EQ(soap.nourishment, "0");
    EXPECT_EQ(decimalValue(soap.nourishment), 0.0);
}

// An enemy is escaped by a roll from 1 to 10 that reaches its threat, so a threat of at most 10
// leaves a chance and 99 would leave none.
TEST(ContentLoad, OnlyTheExterminatorIsAboveTen) {
    const ContentTables tables = loadedTables();
    EXPECT_EQ(tables.enemies.row(1).name, "EXTERMINATOR");
    EXPECT_EQ(tables.enemies.row(1).threat, "99");
    for (int r = 2; r <= EnemyTable::rowCount; ++r)
        EXPECT_LE(decimalValue(tables.enemies.row(r).threat), 10.0) << tables.enemies.row(r).name;
}

// The loop visits the other eight places too, so a place that lost its food is caught as well as
// one that gained some.
TEST(ContentLoad, CeilingAndWallHaveNoFood) {
    const ContentTables tables = loadedTables();
    EXPECT_EQ(tables.places.row(7).name, "ON CEILING");
    EXPECT_EQ(tables.places.row(9).name, "INSIDE WALL");
    EXPECT_EQ(tables.places.row(9).danger, "0");
    for (int r = 1; r <= PlaceTable::rowCount; ++r) {
        const bool foodless = r == 7 || r == 9;
        EXPECT_EQ(tables.places.row(r).foodFlag, foodless ? "0" : "1") << tables.places.row(r).name;
    }
}

// Reading stops at the first character that cannot continue the number, and a text without a
// number gives 0. D counts as an exponent sign like E, and an exponent without digits is ignored,
// so "1E+" is 1. The literal with the zero byte is split so that the digits after it do not join
// the escape, and its sv suffix keeps the part behind that byte in the view.
TEST(DecimalValue, ReadsTheLeadingNumber) {
    using namespace std::string_view_literals;
    // clang-format off
    const std::pair<std::string_view, double> cases[] = {
        {"5", 5},        {"99", 99},       {" 5", 5},        {"", 0},         {"   ", 0},
        {"12AB", 12},    {"ABC", 0},       {"1D2", 100},     {"1E2", 100},    {"1d2", 100},
        {"-3.5", -3.5},  {"+2", 2},        {".5", 0.5},      {"5.", 5},       {"1E", 1},
        {"1E+", 1},      {"2E-1", 0.2},    {"1.5E1X", 15},   {"-", 0},        {".", 0},
        {"+.", 0},       {"INF", 0},       {"NAN", 0},       {"0x1F", 0},     {"12\0" "34"sv, 12},
    };
    // clang-format on
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalValue(text), value) << '"' << text << '"';
}

// Digits count only while they fit the base: "&B102" stops before the 2 and gives binary 10, which
// is 2, and "&O19" stops before the 9 and gives 1.
TEST(DecimalValue, ReadsWholeNumbersInOtherBases) {
    // clang-format off
    const std::pair<std::string_view, double> cases[] = {
        {"&H1F", 31}, {"&h1f", 31}, {"&O17", 15}, {"&B101", 5}, {"&B102", 2},
        {"&O19", 1},  {"&H", 0},    {"&HG", 0},   {"&X1", 0},   {" &H10", 16},
    };
    // clang-format on
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalValue(text), value) << '"' << text << '"';
}

TEST(DecimalValue, OutOfRangeSaturates) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(decimalValue("1E999"), infinity);
    EXPECT_EQ(decimalValue("-1E999"), -infinity);
    EXPECT_EQ(decimalValue("1E-999"), 0.0);
    // 300 hexadecimal digits F come close to 2 to the power 1200, beyond the largest double, which
    // lies just below 2 to the power 1024.
    EXPECT_EQ(decimalValue("&H" + std::string(300, 'F')), infinity);
}

}  // namespace
}  // namespace roachlife
