#pragma once

#include "platform/core/Reflection.h"

#include <cstdint>

// The game's phase, held by GameManager and read by everyone who must behave differently in a battle.
enum class GameState : std::int32_t { Gathering = 0, Battle = 1, BattleEnd = 2 };

template <> struct tw::EnumNames<GameState> {
    static constexpr EnumName<GameState> values[] = {{GameState::Gathering, "Gathering"},
                                                     {GameState::Battle, "Battle"},
                                                     {GameState::BattleEnd, "BattleEnd"}};
};
