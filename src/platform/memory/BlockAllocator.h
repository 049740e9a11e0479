#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tw {

#if defined(__SANITIZE_ADDRESS__)
#define TW_BLOCK_LISTS 0 // the sanitizer sees every block come and go
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_BLOCK_LISTS 0
#endif
#endif
#ifndef TW_BLOCK_LISTS
#define TW_BLOCK_LISTS 1
#endif

// Blocks of memory by size, up to 4 KiB in steps of 16, kept on free lists per thread when given back, so
// the next block of that size comes from its list instead of the heap. What scene objects are made of (their
// memory, their lists, their states) is made and dropped all through play: a game that has reached its
// working size takes nothing new from the heap for it. Larger blocks go to the heap and back. The lists
// never shrink; they hold what the busiest moment needed.
//
// A list that runs dry takes a run of blocks from the heap at once, a quarter as many as it has made so far
// (a vector's growth, for memory): its size grows by a quarter at a time, so the copies alive at the busiest
// moment are one heap allocation for each time their number grew by a quarter, and a moment a little busier
// than any before (a battle fought a little differently) finds the room already there.
namespace blocks {
constexpr std::size_t STEP = 16;
constexpr std::size_t LISTS = 256;
struct FreeBlock {
    FreeBlock* next;
};
struct List {
    FreeBlock* free = nullptr;
    std::size_t made = 0; // blocks this thread's list has taken from the heap
};
// Per thread, so engines on several threads never share a list.
inline thread_local List t_Lists[LISTS] = {};
constexpr std::size_t ListOf(std::size_t size) {
    return (size + STEP - 1) / STEP - 1;
}
// How many blocks a dry list of `made` blocks of `bytes` takes at once: a quarter of what it made, at least
// 2 KiB's worth (and 4 blocks).
constexpr std::size_t RunOf(std::size_t made, std::size_t bytes) {
    const std::size_t least = bytes >= 512 ? 4 : 2048 / bytes;
    return made / 4 > least ? made / 4 : least;
}
// Fills a dry list with a run of blocks from one heap allocation and hands out the first.
void* Refill(std::size_t list);
// The blocks of size `size` on the calling thread's list now, free (for tests).
std::size_t FreeCount(std::size_t size);
} // namespace blocks

inline void* TakeBlock(std::size_t size) {
    if (TW_BLOCK_LISTS && size > 0 && size <= blocks::LISTS * blocks::STEP) {
        blocks::List& list = blocks::t_Lists[blocks::ListOf(size)];
        if (blocks::FreeBlock* block = list.free) {
            list.free = block->next;
            return block;
        }
        return blocks::Refill(blocks::ListOf(size));
    }
    return ::operator new(size);
}

inline void GiveBlock(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    if (TW_BLOCK_LISTS && size > 0 && size <= blocks::LISTS * blocks::STEP) {
        auto* block = static_cast<blocks::FreeBlock*>(p);
        blocks::List& list = blocks::t_Lists[blocks::ListOf(size)];
        block->next = list.free;
        list.free = block;
        return;
    }
    ::operator delete(p);
}

// A standard allocator on the block lists, for the containers that objects and components own: the list a
// destroyed enemy grew is the one the next enemy's list starts in.
template <class T> struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U> BlockAllocator(const BlockAllocator<U>& /*other*/) noexcept {}
    T* allocate(std::size_t n) {
        if constexpr (alignof(T) > 16) {
            return std::allocator<T>().allocate(n);
        } else {
            return static_cast<T*>(TakeBlock(n * sizeof(T)));
        }
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if constexpr (alignof(T) > 16) {
            std::allocator<T>().deallocate(p, n);
        } else {
            GiveBlock(p, n * sizeof(T));
        }
    }
    friend bool operator==(const BlockAllocator& /*a*/, const BlockAllocator& /*b*/) { return true; }
};

// A vector whose room comes from the block lists.
template <class T> using BlockVector = std::vector<T, BlockAllocator<T>>;
// A string whose room, when longer than it holds in place, comes from the block lists.
using BlockString = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

} // namespace tw
