#pragma once

#include "platform/core/Reflection.h"

#include <array>
#include <cstdint>
#include <string_view>

// The save record: the player's whole progress, eleven integers. Levels start at 0 and only grow.
struct Player {
    std::int32_t m_SnakeCount = 0;
    std::int32_t m_CoinCount = 0;
    std::int32_t m_ResourcesCount = 0;
    std::int32_t m_MainBaseUpgradeLvl = 0;
    std::int32_t m_MainBaseCapacityLvl = 0;
    std::int32_t m_SnakeSizeLvl = 0;
    std::int32_t m_SnakeStrengthLvl = 0;
    std::int32_t m_MergeLvl = 0;
    std::int32_t m_FarmSize = 0;
    std::int32_t m_FarmLvl = 0;
    std::int32_t m_TempResources = 0;

    struct FieldEntry {
        std::string_view name;
        std::int32_t Player::*member;
    };
    // The members in declaration order: the stored text, the dumps and the reader all go by this list.
    static const std::array<FieldEntry, 11> FIELDS;

    static void Reflect(tw::RecordBuilder<Player>& r);
    friend bool operator==(const Player&, const Player&) = default;
};
