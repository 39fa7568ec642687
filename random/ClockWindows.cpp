#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "random/Clock.hpp"

namespace roachlife {

namespace {

// Seconds per count of the high-resolution counter, settled at the first reading;
// 0 where the system has no such counter, and the millisecond tick count serves.
double secondsPerCount() {
    static const double reciprocal = [] {
        LARGE_INTEGER frequency{};
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 0.0;
        return 1.0 / static_cast<double>(frequency.QuadPart);
    }();
    return reciprocal;
}

}  // namespace

double clockSeconds() {
    const double reciprocal = secondsPerCount();
    if (reciprocal == 0.0) {
        // Wraps after about 49.7 days of uptime; a seed needs no more.
        return static_cast<double>(GetTickCount()) * 0.001;
    }
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * reciprocal;
}

}  // namespace roachlife
