#pragma once

#include <cstddef>

namespace tw::bench {

// Heap allocations counted by the replaced global operator new of the benchmark program that includes
// AllocationCounter.cpp. Read it before and after the code under test.
std::size_t AllocationCount();

} // namespace tw::bench
