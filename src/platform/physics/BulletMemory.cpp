#include "platform/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tw {
namespace {

// Each block starts with this header; what Bullet gets begins right after it, 16-byte aligned.
struct alignas(16) Header {
    std::uint64_t magic;
    std::uint32_t sizeClass;
    std::uint32_t unused;
};
static_assert(sizeof(Header) == 16);
constexpr std::uint64_t MAGIC = 0x7477'4275'6c6c'6574ULL;
// Sizes 32, 64, ... 1 MiB; anything larger goes to the heap and back each time.
constexpr std::uint32_t SMALLEST = 5;
constexpr std::uint32_t CLASSES = 16;
constexpr std::uint32_t LARGE = 0xFFFFFFFFu;

struct FreeBlock {
    FreeBlock* next;
};
// Per thread: a block freed on another thread than it was taken on joins that thread's list.
thread_local std::array<FreeBlock*, CLASSES> t_Free{};
// Blocks each of this thread's lists has taken from the heap.
thread_local std::array<std::size_t, CLASSES> t_Made{};
// Classes up to 4 KiB take a run of blocks from the heap when dry, a quarter as many as they made so far (at
// least 4 KiB's worth): the tree nodes and pairs of a broad phase a little fuller than ever before find room
// already there. Larger ones are taken one by one.
constexpr std::uint32_t RUN_CLASSES = 8;

std::uint32_t ClassOf(std::size_t size) {
    std::uint32_t c = 0;
    while (c < CLASSES && (std::size_t{1} << (SMALLEST + c)) < size) {
        ++c;
    }
    return c < CLASSES ? c : LARGE;
}

// Bullet's default layout for memory it took before the lists were installed, or aligned wider than they
// give: the heap block's start is kept just below what Bullet got.
void* DefaultAligned(std::size_t size, int alignment) {
    const std::size_t align = static_cast<std::size_t>(alignment);
    char* real = static_cast<char*>(std::malloc(size + sizeof(void*) + align - 1));
    if (real == nullptr) {
        return nullptr;
    }
    const std::uintptr_t at =
        (reinterpret_cast<std::uintptr_t>(real) + sizeof(void*) + align - 1) & ~(align - 1);
    char* ret = reinterpret_cast<char*>(at);
    std::memcpy(ret - sizeof(void*), &real, sizeof(void*));
    return ret;
}

void* Allocate(std::size_t size, int alignment) {
    if (alignment > 16) {
        return DefaultAligned(size, alignment);
    }
    const std::uint32_t c = ClassOf(size);
    if (c != LARGE) {
        if (FreeBlock* block = t_Free[c]) {
            t_Free[c] = block->next;
            return block;
        }
    }
    const std::size_t bytes = c != LARGE ? (std::size_t{1} << (SMALLEST + c)) : size;
    const std::size_t unit = (sizeof(Header) + bytes + 15) / 16 * 16;
    const std::size_t count =
        c < RUN_CLASSES ? std::max(t_Made[c] / 4, std::max<std::size_t>(1, 4096 / unit)) : 1;
    // A run is never given back: its blocks stay on the list for the life of the program.
    char* raw = static_cast<char*>(std::aligned_alloc(16, count * unit));
    if (raw == nullptr) {
        return nullptr;
    }
    if (c != LARGE) {
        t_Made[c] += count;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Header* header = reinterpret_cast<Header*>(raw + i * unit);
        header->magic = MAGIC;
        header->sizeClass = c;
        header->unused = 0;
    }
    for (std::size_t i = count - 1; i > 0; --i) {
        auto* block = reinterpret_cast<FreeBlock*>(raw + i * unit + sizeof(Header));
        block->next = t_Free[c];
        t_Free[c] = block;
    }
    return reinterpret_cast<Header*>(raw) + 1;
}

void Free(void* p) {
    if (p == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(p) - 1;
    if (header->magic != MAGIC) {
        void* real = nullptr;
        std::memcpy(&real, static_cast<char*>(p) - sizeof(void*), sizeof(void*));
        std::free(real);
        return;
    }
    if (header->sizeClass == LARGE) {
        header->magic = 0;
        std::free(header);
        return;
    }
    FreeBlock* block = static_cast<FreeBlock*>(p);
    block->next = t_Free[header->sizeClass];
    t_Free[header->sizeClass] = block;
}

} // namespace

void UseBulletFreeLists() {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(&Allocate, &Free);
        return true;
    }();
    (void)installed;
}

} // namespace tw
