/*
 * Replaces the global operator new and delete so that heap allocations can be counted. The forms
 * of new pass through Allocate, which adds to one shared counter before asking the C library for
 * memory, and the forms of delete hand the pointer to free without counting. AllocationCount
 * returns the running total, so a caller measures a stretch of code by subtracting two readings.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every replaceable form of new and delete goes through malloc and free, the nothrow ones too: under
// AddressSanitizer a form left out would pair the sanitizer's new with this free.
namespace {

// Constant-initialised, so allocations made by static constructors before main are counted
// properly. Relaxed order is enough because the number guards no other data.
std::atomic<std::size_t> g_Allocations{0};

// Counts requests, including ones that then fail, and returns null on failure.
void* Allocate(std::size_t size, std::size_t align) noexcept {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion, whereas operator new must give
    // a real pointer even for size 0.
    if (size == 0) {
        size = 1;
    }
    if (align <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: 40 bytes
    // at alignment 32 become 64.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// The throwing forms of new may not return null, so failure becomes an exception here; the nothrow
// forms call Allocate directly.
void* AllocateOrThrow(std::size_t size, std::size_t align) {
    if (void* p = Allocate(size, align)) {
        return p;
    }
    throw std::bad_alloc();
}

constexpr std::size_t PLAIN = alignof(std::max_align_t);

} // namespace

std::size_t tw::test::AllocationCount() {
    return g_Allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    return AllocateOrThrow(size, PLAIN);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size, PLAIN);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, PLAIN);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, PLAIN);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(align));
}
// free accepts memory from both malloc and aligned_alloc, as well as null, so the delete forms can
// ignore size and alignment.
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
