#include "game/Game.hpp"

// The game takes no arguments; any that are given are ignored.
int main() {
    roachlife::runGame();
    return 0;
}
