#include "game/DayTurn.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace roachlife {

namespace {

constexpr float crowdingColony = 1200;     // from this many roaches on, one may be first
constexpr float doublingCeiling = 60000;   // a colony above this stops doubling
constexpr float starvingHunger = 19;       // a hunger level above this kills
constexpr double exterminatorThreat = 10;  // an enemy threat above this is the exterminator
constexpr int foodRows = FoodTable::rowCount;
constexpr int enemyRows = EnemyTable::rowCount;
constexpr int movePlaces = 8;  // the places a roach moves among: rows 9 and 10 never
constexpr int crowdingDraw = 2;
constexpr int rollSides = 10;

int row(float number) { return static_cast<int>(number); }

// Lines that follow one another in a fixed text, joined by their line ends when the
// program is compiled: every text printed is a call of its own.
class JoinedLines {
public:
    consteval JoinedLines(std::initializer_list<std::string_view> lines) {
        bool first = true;
        for (const std::string_view line : lines) {
            if (!std::exchange(first, false)) append(lineEnd);
            append(line);
        }
    }
    constexpr operator std::string_view() const { return {chars_.data(), size_}; }

private:
    consteval void append(std::string_view text) {
        for (const char c : text) chars_.at(size_++) = c;  // too long: no constant at all
    }

    std::array<char, 64> chars_{};
    std::size_t size_ = 0;
};

// The fixed texts of the morning report, which shows
//     GOOD MORNING, ROACH.
//     THERE ARE NOW <roachCount> ROACHES IN THE KITCHEN.
//     YOUR HUNGER LEVEL IS <hunger>
//     YOU HAVE MADE <trips> TRIPS FOR FOOD
//     (an empty line)
//     YOU ARE NOW <the place's name>
constexpr JoinedLines morningOpening{"GOOD MORNING, ROACH.", "THERE ARE NOW"};
constexpr JoinedLines afterRoaches{" ROACHES IN THE KITCHEN.", "YOUR HUNGER LEVEL IS"};
constexpr JoinedLines afterHunger{"", "YOU HAVE MADE"};
constexpr JoinedLines afterTrips{" TRIPS FOR FOOD", "", "YOU ARE NOW "};

class Day {
public:
    Day(Game& game, LifeState& life)
        : game_(game), life_(life), place_(game.tables.places.row(row(life.place))) {}

    DayOutcome play() {
        reportMorning();
        if (!foodIsOffered()) {
            crawlOn();
        } else {
            const FoodEntry& food = offerFood();
            if (!isYes(game_.answers.askAnswer())) {
                crawlOn();
            } else if (stopToEat(food) == DayOutcome::lifeOver) {
                return DayOutcome::lifeOver;
            }
        }
        return endDay();
    }

private:
    void say(std::string_view text) { game_.console.printText(text, true); }
    void print(std::string_view text) { game_.console.printText(text, false); }
    void printNumber(float value) { game_.console.printNumber(value, false); }
    void sayName(std::string_view before, std::string_view name) {
        game_.console.printText(before, false);
        say(name);
    }
    int draw(int n) { return game_.random.drawIndex(n); }

    void reportMorning() {
        game_.console.clearScreen();
        print(morningOpening);
        printNumber(life_.roachCount);
        print(afterRoaches);
        printNumber(life_.hunger);
        print(afterHunger);
        printNumber(life_.trips);
        print(afterTrips);
        say(place_.name);
    }

    bool foodIsOffered() {
        if (place_.foodFlag == "0") {
            say("THERE'S NOTHING TO EAT HERE.");
            return false;
        }
        if (life_.roachCount >= crowdingColony && draw(crowdingDraw) == crowdingDraw) {
            say("SOME OTHER ROACH WAS HERE FIRST");
            say("THERE'S NOTHING TO EAT HERE.");
            return false;
        }
        return true;
    }

    const FoodEntry& offerFood() {
        const FoodEntry& food = game_.tables.food.row(draw(foodRows));
        sayName("YOU SEE SOME ", food.name);
        say("DO YOU WANT TO STICK AROUND TO EAT? (Y/N)");
        return food;
    }

    DayOutcome stopToEat(const FoodEntry& food) {
        if (draw(rollSides) > decimalValue(place_.danger)) {
            sayName("QUICKLY, YOU DEVOUR THE ", food.name);
            life_.hunger = static_cast<float>(life_.hunger - decimalValue(food.nourishment));
            return DayOutcome::livesOn;
        }
        const EnemyEntry& enemy = game_.tables.enemies.row(draw(enemyRows));
        sayName("YOU STOP TO EAT THE ", food.name);
        game_.console.printText("BUT SUDDENLY, A GIANT ", false);
        game_.console.printText(enemy.name, false);
        say(" APPEARS!!");
        const double threat = decimalValue(enemy.threat);
        if (threat > exterminatorThreat) {
            say("YOU ESCAPE, BUT THE EXTERMINATOR");
            say("WIPES OUT MOST OF THE OTHER ROACHES IN THE KITCHEN");
            life_.roachCount = 2;
            life_.hunger += 1;
            return DayOutcome::livesOn;
        }
        if (threat > draw(rollSides)) return DayOutcome::lifeOver;  // killed, without a word
        say("USING THE ABILITIES DEVELOPED BY YOUR KIND");
        say("THROUGH MILLIONS OF YEARS OF EVOLUTION");
        say("YOU ESCAPE");
        say("BUT YOU DON'T GET ANYTHING TO EAT.");
        life_.hunger += 2;
        return DayOutcome::livesOn;
    }

    void crawlOn() {
        life_.hunger += 1;
        say("YOU CRAWL ON, ENDLESSLY SEARCHING FOR FOOD.");
    }

    DayOutcome endDay() {
        if (life_.hunger < 0) life_.hunger = 0;
        if (life_.hunger > starvingHunger) {
            say("YOU DIED OF HUNGER");
            return DayOutcome::lifeOver;
        }
        const float leftPlace = life_.place;
        do {
            life_.place = static_cast<float>(draw(movePlaces));
        } while (life_.place == leftPlace);
        if (life_.roachCount <= doublingCeiling) life_.roachCount *= 2;
        life_.trips += 1;
        say("PRESS RETURN TO CONTINUE");
        game_.answers.askAnswer();  // only a pause: the answer does not matter
        return DayOutcome::livesOn;
    }

    Game& game_;
    LifeState& life_;
    const PlaceEntry& place_;  // where the roach is this morning
};

}  // namespace

DayOutcome playDay(Game& game, LifeState& life) { return Day(game, life).play(); }

}  // namespace roachlife
