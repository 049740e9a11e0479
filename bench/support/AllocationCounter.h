#pragma once

#include <cstddef>

namespace tw::bench {

// Heap allocations made so far by the program that links AllocationCounter.cpp: every malloc, calloc,
// realloc and aligned allocation, whoever makes it (our code, the standard library's operator new, Bullet,
// SQLite). Under AddressSanitizer, which owns malloc, only operator new is counted. Read it before and after
// the code under test.
std::size_t AllocationCount();
// The same for the calling thread alone (what a frame allocates, without a writer thread's work meanwhile).
std::size_t ThreadAllocationCount();

// While fd is not -1, every allocation the calling thread makes writes its call stack to fd as one line of
// return addresses ("A 0x... 0x..."), after lines naming where each file of the program is loaded ("M
// address path"), for finding what allocates (scripts/alloc-trace folds them into functions). Call with -1
// to stop.
void TraceAllocations(int fd);

} // namespace tw::bench
