#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <link.h>
#include <new>
#include <unistd.h>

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
std::atomic<std::size_t> g_Allocations{0};
thread_local std::size_t t_Allocations = 0;

// Where the call stacks of allocations go while tracing (-1: not tracing), and a guard so the tracer's own
// work is neither counted twice nor traced.
std::atomic<int> g_TraceFd{-1};
thread_local bool t_InTrace = false;
thread_local bool t_Traced = false; // the thread that asked for the trace

// One line per allocation: "A" and the return addresses; written with write(2) alone, never allocating.
void Trace() {
    const int fd = g_TraceFd.load(std::memory_order_relaxed);
    if (fd < 0 || t_InTrace || !t_Traced) {
        return;
    }
    t_InTrace = true;
    void* frames[48];
    const int count = backtrace(frames, 48);
    char line[48 * 24 + 4];
    std::size_t at = 0;
    line[at++] = 'A';
    for (int i = 2; i < count; ++i) { // past Trace and the allocation function itself
        at += static_cast<std::size_t>(std::snprintf(line + at, sizeof line - at, " %p", frames[i]));
    }
    line[at++] = '\n';
    [[maybe_unused]] const ssize_t written = write(fd, line, at);
    t_InTrace = false;
}

void Count() {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_Allocations;
    Trace();
}

// The load address of every file of the program, as "M address path" lines, so the traced addresses can be
// told apart by file.
int WriteMap(dl_phdr_info* info, std::size_t /*size*/, void* data) {
    const int fd = *static_cast<int*>(data);
    const char* name = info->dlpi_name;
    char self[4096] = {};
    if (name == nullptr || name[0] == '\0') { // the program itself
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        name = n > 0 ? self : "";
    }
    char line[4200];
    const int n =
        std::snprintf(line, sizeof line, "M %#lx %s\n", static_cast<unsigned long>(info->dlpi_addr), name);
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<std::size_t>(n));
    }
    return 0;
}
} // namespace

std::size_t tw::bench::AllocationCount() {
    return g_Allocations.load(std::memory_order_relaxed);
}

std::size_t tw::bench::ThreadAllocationCount() {
    return t_Allocations;
}

void tw::bench::TraceAllocations(int fd) {
    static int mapped = -1;
    if (fd >= 0 && fd != mapped) {
        mapped = fd;
        // The first call of backtrace loads the unwinder, which allocates: done here, outside the trace.
        void* frames[4];
        t_InTrace = true;
        backtrace(frames, 4);
        dl_iterate_phdr(WriteMap, &fd);
        t_InTrace = false;
    }
    t_Traced = fd >= 0;
    g_TraceFd.store(fd, std::memory_order_relaxed);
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
