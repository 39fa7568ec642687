// Preloaded into the Linux game by the node stream tests (LD_PRELOAD): its monotonic
// clock reads ROACHLIFE_SECONDS, as the node game's clock does under fixed-clock.js,
// so that both are seeded alike and must write the same bytes.
#include <time.h>

#include <cmath>
#include <cstdlib>

extern "C" int clock_gettime(clockid_t, timespec* now) {
    const char* text = std::getenv("ROACHLIFE_SECONDS");
    const double seconds = text != nullptr ? std::strtod(text, nullptr) : 0.0;
    const double whole = std::floor(seconds);
    now->tv_sec = static_cast<time_t>(whole);
    now->tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    return 0;
}
