// An invariant of a fuzz target: a broken one stops the run where libFuzzer records the input.
#pragma once

#include <cstdio>

#define FUZZ_CHECK(cond)                                                         \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, __LINE__); \
      __builtin_trap();                                                          \
    }                                                                            \
  } while (0)
