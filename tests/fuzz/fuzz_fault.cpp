/*
 * Prints the broken property to stderr and aborts, so the run ends as a crash.
 */
#include "fuzz_entry.h"

#include <cstdio>
#include <cstdlib>

void fuzzFault(const char* what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}
