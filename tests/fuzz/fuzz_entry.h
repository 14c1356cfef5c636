#pragma once

// The one entry every reader's fuzz target defines: libFuzzer calls it in a fuzzing build, and
// replay_main.cpp calls it for each file of the target's corpus in every build.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Stops the run as a found fault when a property that must hold does not.
[[noreturn]] void fuzzFault(const char* what);
