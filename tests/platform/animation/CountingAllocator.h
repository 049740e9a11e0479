#pragma once

#include <cstddef>

namespace tw::test {

// Heap allocations made so far by this test program, whose global operator new is replaced.
std::size_t AllocationCount();

} // namespace tw::test
