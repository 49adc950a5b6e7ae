/*
 * Defines FUZZ_CHECK, the macro the fuzz targets use for their invariants.
 */
#pragma once
// A check that stays on in release builds: a broken invariant is a finding.

#include <cstdio>
#include <cstdlib>

// Prints the file, the line and the condition's text to stderr, then aborts so the fuzzer records
// the input. The do-while wrapper makes the macro one statement, so it can sit under an unbraced
// if.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
