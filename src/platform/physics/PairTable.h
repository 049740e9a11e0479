#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// The pairs that overlapped (or touched) at the last step, keyed by their two handle indices, in an open
// addressing table: finding a pair costs a hash and a probe or two, and nothing is allocated once the
// table has grown to the scene's size. Key 0 marks an empty slot (handle index 0 is never used).
template <class Entry> class PairTable {
public:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t stamp = 0;
        Entry entry{};
    };

    std::size_t Size() const { return m_Count; }
    std::vector<Slot>& Slots() { return m_Slots; }

    // The entry of key, or none.
    Slot* Find(std::uint64_t key) {
        if (m_Slots.empty()) {
            return nullptr;
        }
        for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
            if (m_Slots[i].key == key) {
                return &m_Slots[i];
            }
            if (m_Slots[i].key == 0) {
                return nullptr;
            }
        }
    }

    Slot& Insert(std::uint64_t key) {
        if ((m_Count + 1) * 2 > m_Slots.size()) {
            Grow();
        }
        std::size_t i = Home(key);
        while (m_Slots[i].key != 0) {
            i = (i + 1) & Mask();
        }
        m_Slots[i].key = key;
        ++m_Count;
        return m_Slots[i];
    }

    // Removes every slot for which drop(slot) holds, keeping the probe chains whole.
    template <class Drop> void RemoveIf(Drop drop) {
        bool any = false;
        for (Slot& s : m_Slots) {
            if (s.key != 0 && drop(s)) {
                s.key = 0;
                --m_Count;
                any = true;
            }
        }
        if (any) {
            Rehash();
        }
    }

private:
    std::size_t Mask() const { return m_Slots.size() - 1; }
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & Mask();
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(old.empty() ? 64 : old.size() * 2);
        m_Count = 0;
        for (const Slot& s : old) {
            if (s.key != 0) {
                Insert(s.key) = s;
            }
        }
    }
    // Puts every entry back at the first free place of its chain after removals left holes.
    void Rehash() {
        m_Scratch.clear();
        for (Slot& s : m_Slots) {
            if (s.key != 0) {
                m_Scratch.push_back(s);
                s.key = 0;
            }
        }
        m_Count = 0;
        for (const Slot& s : m_Scratch) {
            Insert(s.key) = s;
        }
    }

    std::vector<Slot> m_Slots;
    std::vector<Slot> m_Scratch;
    std::size_t m_Count = 0;
};

} // namespace tw
