#include "random/Clock.hpp"

// ClockWeb.js: seconds since local midnight, from the page's or node's clock.
extern "C" double roachlife_web_clock_seconds();

namespace roachlife {

// A page has no reading of the time since system start; seconds since local midnight
// span the same range, with finer resolution, so that games differ as much as natively.
double clockSeconds() { return roachlife_web_clock_seconds(); }

}  // namespace roachlife
