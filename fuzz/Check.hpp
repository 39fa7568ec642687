#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise stops the run at once with the promise's text, so that libFuzzer
// keeps the input as a crash. Not assert(): it must hold in optimised builds too.
#define FUZZ_CHECK(condition)                                                            \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (false)
