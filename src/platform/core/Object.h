#pragma once

#include "platform/memory/BlockAllocator.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tw {

// Base of everything a weak reference can point at: scene objects and their components.
// Each one owns a slot in the process-wide handle table for as long as it lives.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t HandleIndex() const { return m_HandleIndex; }
    std::uint32_t HandleGeneration() const { return m_HandleGeneration; }

    // Objects and components are made and destroyed all through play (enemies, projectiles, effects,
    // pickups): their memory comes from the block lists (BlockAllocator.h), which keep what is freed for the
    // next one of that size, so a game that has reached its working size takes nothing new from the heap
    // for them.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    std::uint32_t m_HandleIndex = 0;
    std::uint32_t m_HandleGeneration = 0;
};

// Slots are reused; a generation count makes stale handles read as none.
class HandleTable {
public:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };

    // In the header: references are followed many thousand times a frame.
    static Object* Resolve(std::uint32_t index, std::uint32_t generation) {
        if (index >= s_Count) {
            return nullptr;
        }
        const Slot& slot = s_Slots[index];
        return slot.generation == generation ? slot.object : nullptr;
    }
    static std::uint32_t LiveCount();
    // Advances whenever an object goes: every reference resolved since still resolves to the same object.
    static std::uint64_t Releases() { return s_Releases; }

private:
    friend class Object;
    static void Allocate(Object* object, std::uint32_t& index, std::uint32_t& generation);
    static void Release(std::uint32_t index);

    // The table's slots where Resolve reads them, set again whenever the table grows.
    static inline const Slot* s_Slots = nullptr;
    static inline std::size_t s_Count = 0;
    static inline std::uint64_t s_Releases = 0;
};

[[noreturn]] void ThrowEmptyRef();

// A weak reference: reads as none once its object is destroyed, and never dangles.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr) {
            m_Index = object->HandleIndex();
            m_Generation = object->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (m_Index == 0) {
            return nullptr;
        }
        return static_cast<T*>(HandleTable::Resolve(m_Index, m_Generation));
    }
    // Following a reference that reads as none is a fault in the caller: it throws rather than
    // dereferencing nothing. Test with operator bool or Get() where none is expected.
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* object = Get();
        if (object == nullptr) [[unlikely]] {
            ThrowEmptyRef();
        }
        return *object;
    }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { m_Index = m_Generation = 0; }

    // Two references are equal when they name the same live object, or both read as none.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    std::uint32_t m_Index = 0;
    std::uint32_t m_Generation = 0;
};

} // namespace tw
