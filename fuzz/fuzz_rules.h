// How a fuzz target reports a broken rule: it says which on standard error and aborts, so that libFuzzer
// keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zifferon::fuzz {

[[noreturn]] inline void broken(const char* rule) {
    std::fprintf(stderr, "fuzz: broken rule: %s\n", rule);
    std::abort();
}

inline void require(bool holds, const char* rule) {
    if (!holds) broken(rule);
}

}  // namespace zifferon::fuzz
