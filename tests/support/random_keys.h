// Random key sequences for tests that work the calculator two ways and compare (two programs, a program and a
// model, a copy and its paste): bytes drawn from the codes the calculator knows, weighted towards digits so
// that numbers of some length come up, with a few codes it ignores. The same seed gives the same sequences on
// every machine. It knows nothing about what the keys do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zifferon::support {

// count sequences of 1 to maxLength keys each, made from seed.
std::vector<std::string> randomKeySequences(unsigned seed, std::size_t count, std::size_t maxLength);

}  // namespace zifferon::support
