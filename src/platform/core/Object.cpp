/*
 * Backs weak references with one process-wide table of slots. An object takes a slot when it is
 * constructed and gives it back when destroyed, and freed slots are used again before the table
 * grows.
 */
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

} // namespace

void* Object::operator new(std::size_t size) {
    return TakeBlock(size);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    GiveBlock(p, size);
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
        // Growing may move the vector's storage, so the pointer and count that Resolve reads must
        // follow at once; taking a freed slot moves nothing.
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
    // An object in slot 5 at generation 1 leaves the slot at 2, so a reference holding 5 and 1 no
    // longer matches, whoever takes the slot next.
    ++slot.generation;
    table.freeList.push_back(index);
    --table.live;
    ++s_Releases;
}

} // namespace tw
