#include "platform/memory/BlockAllocator.h"

namespace tw::blocks {

void* Refill(std::size_t list) {
    List& into = t_Lists[list];
    const std::size_t bytes = (list + 1) * STEP;
    const std::size_t count = RunOf(into.made, bytes);
    // The run is never given back: its blocks stay on the list for the life of the program.
    char* run = static_cast<char*>(::operator new(count* bytes));
    into.made += count;
    // Chained in address order, so the copies made next lie side by side.
    for (std::size_t i = count - 1; i > 0; --i) {
        auto* block = reinterpret_cast<FreeBlock*>(run + i * bytes);
        block->next = into.free;
        into.free = block;
    }
    return run;
}

std::size_t FreeCount(std::size_t size) {
    std::size_t count = 0;
    for (const FreeBlock* block = t_Lists[ListOf(size)].free; block != nullptr; block = block->next) {
        ++count;
    }
    return count;
}

} // namespace tw::blocks
