// The start-up baseline of the benchmarks: the least a C++ program can do that shows
// a line, with the same compiler, flags and C++ runtime as the game.
#include <iostream>

int main() {
    std::cout << "GOOD MORNING, ROACH.\r\n" << std::flush;
    return 0;
}
