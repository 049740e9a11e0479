/*
 * Keeps one running total of heap allocations for the whole process, which callers read twice and
 * subtract. The preprocessor picks one of two hooks: normally malloc and its relatives are defined
 * here, add one and forward to glibc; under AddressSanitizer the replaced operator new forms add
 * one and take their memory from malloc. Releasing memory leaves the total alone.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TW_COUNT_OPERATOR_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested because a preprocessor without __has_feature could not parse the call, even behind a
// defined() test on the same line.
#define TW_COUNT_OPERATOR_NEW 1
#endif
#endif

namespace {
// Constant-initialised, so allocations made while other static constructors run are already
// counted.
std::atomic<std::size_t> g_Allocations{0};

// Runs inside malloc itself, so it must not allocate, or it would recurse. Relaxed order is
// enough: increments from several threads are not lost, and no other data is published through the
// counter.
void Count() {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

std::size_t tw::bench::AllocationCount() {
    return g_Allocations.load(std::memory_order_relaxed);
}

#if !defined(TW_COUNT_OPERATOR_NEW)

// glibc's allocator under its own names: the program's malloc family counts and hands over to it. The
// standard library's operator new calls malloc, so it is counted here once, as is every other library's.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}
// Adds one per call, even when the block is resized in place.
void* realloc(void* p, std::size_t size) noexcept {
    Count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // With 8-byte pointers, 24 passes the first test but fails the second, as 24 & 23 is 16.
    // Rejected requests are not counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return 22; // EINVAL
    }
    Count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}
}

#else

// The sanitizer's malloc cannot be replaced; operator new is what can be seen.
void* operator new(std::size_t size) {
    Count();
    // malloc(0) may return null, which would look like a failure here, so zero becomes one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // The scalar form does the counting; counting here too would record arrays twice.
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    Count();
    const std::size_t a = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16
    // become 35 / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
// The new forms here draw on malloc or aligned_alloc, so the matching delete forms must end in
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    Count();
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
    return operator new(size, align, tag);
}
// The language calls this form when a constructor throws inside new (std::nothrow).
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

#endif
