#include "platform/core/Object.h"

#include <stdexcept>
#include <vector>

namespace tw {
namespace {

using Slot = HandleTable::Slot;

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1); // slot 0 is "none"
    std::vector<std::uint32_t> freeList;
    std::uint32_t live = 0;
};

Table& GetTable() {
    static Table table;
    return table;
}

#if defined(__SANITIZE_ADDRESS__)
#define TW_OBJECT_FREE_LISTS 0 // the sanitizer sees every object's memory come and go
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_OBJECT_FREE_LISTS 0
#endif
#endif
#ifndef TW_OBJECT_FREE_LISTS
#define TW_OBJECT_FREE_LISTS 1
#endif

// Sizes up to 4 KiB in steps of 16; larger ones go to the heap and back.
constexpr std::size_t STEP = 16;
constexpr std::size_t LISTS = 256;
struct FreeBlock {
    FreeBlock* next;
};
// Per thread, so engines on several threads never share a list.
thread_local FreeBlock* t_Free[LISTS] = {};

std::size_t ListOf(std::size_t size) {
    return (size + STEP - 1) / STEP - 1;
}

} // namespace

void* Object::operator new(std::size_t size) {
    if (TW_OBJECT_FREE_LISTS && size > 0 && size <= LISTS * STEP) {
        const std::size_t list = ListOf(size);
        if (FreeBlock* block = t_Free[list]) {
            t_Free[list] = block->next;
            return block;
        }
        return ::operator new((list + 1) * STEP);
    }
    return ::operator new(size);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    if (TW_OBJECT_FREE_LISTS && size > 0 && size <= LISTS * STEP) {
        FreeBlock* block = static_cast<FreeBlock*>(p);
        const std::size_t list = ListOf(size);
        block->next = t_Free[list];
        t_Free[list] = block;
        return;
    }
    ::operator delete(p);
}

void ThrowEmptyRef() {
    throw std::logic_error("a reference to an object that is gone (or was never set) was followed");
}

Object::Object() {
    HandleTable::Allocate(this, m_HandleIndex, m_HandleGeneration);
}

Object::~Object() {
    HandleTable::Release(m_HandleIndex);
}

std::uint32_t HandleTable::LiveCount() {
    return GetTable().live;
}

void HandleTable::Allocate(Object* object, std::uint32_t& index, std::uint32_t& generation) {
    Table& table = GetTable();
    if (table.freeList.empty()) {
        table.slots.push_back(Slot{});
        s_Slots = table.slots.data();
        s_Count = table.slots.size();
        index = static_cast<std::uint32_t>(table.slots.size() - 1);
    } else {
        index = table.freeList.back();
        table.freeList.pop_back();
    }
    Slot& slot = table.slots[index];
    slot.object = object;
    generation = slot.generation;
    ++table.live;
}

void HandleTable::Release(std::uint32_t index) {
    Table& table = GetTable();
    Slot& slot = table.slots[index];
    slot.object = nullptr;
    ++slot.generation;
    table.freeList.push_back(index);
    --table.live;
    ++s_Releases;
}

} // namespace tw
