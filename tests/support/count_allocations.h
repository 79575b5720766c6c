// Counts the program's C++ allocations, for the tests that show a path never touches the heap. Linking
// this library replaces the global operator new and delete of the whole test program; it does not count
// malloc calls made outside operator new.
#pragma once

#include <cstddef>

// The number of operator new calls since the program started.
std::size_t allocationCount();
