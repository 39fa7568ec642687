/*
 * Joins the seconds and nanoseconds of the monotonic clock into one double.
 */
#include <ctime>

#include "random/Clock.hpp"

namespace roachlife {

double clockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace roachlife
