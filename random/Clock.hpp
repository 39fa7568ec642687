#pragma once

namespace roachlife {

// Seconds since a fixed point such as system start, from a monotonic clock with
// sub-second resolution. Each platform supplies its own.
double clockSeconds();

}  // namespace roachlife
