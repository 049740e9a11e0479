#pragma once

#include <cstddef>

namespace tw::bench {

// Heap allocations made so far by the program that links AllocationCounter.cpp: every malloc, calloc,
// realloc and aligned allocation, whoever makes it (our code, the standard library's operator new, Bullet,
// SQLite). Under AddressSanitizer, which owns malloc, only operator new is counted. Read it before and after
// the code under test.
std::size_t AllocationCount();

} // namespace tw::bench
