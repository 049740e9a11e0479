#pragma once

#include "game/core/Player.h"

#include <optional>
#include <string>
#include <string_view>

// What a new save record starts with: the army controller's m_StartingSnakeSize, m_StartingCoins and
// m_StartingResources, or these when the scene has no army.
struct NewRecordDefaults {
    int m_StartingSnakeSize = 5;
    int m_StartingCoins = 0;
    int m_StartingResources = 0;
};

// Holds the one save record of the run and moves it to and from the stored settings. Everyone reads and
// writes the fields of m_Player directly; only Load() and Save() touch storage.
class PlayerData {
public:
    PlayerData() = delete;

    // The record in use; none until the first Load(). Kept across scene loads.
    inline static std::optional<Player> m_Player;
    static constexpr std::string_view PLAYER_PREFS_SAVE_KEY = "Tarnwick";
    // A text under PLAYER_PREFS_SAVE_KEY that cannot be read is kept under this prefix and 1, 2, ... (the
    // first free number), so a bad save is never lost. No dots, so state paths can name the key.
    static constexpr std::string_view UNREADABLE_SAVE_KEY_PREFIX = "Tarnwick_unreadable_";

    // Reads the stored record; when there is none, or it cannot be read, a new record is written.
    static void Load();
    // Writes m_Player (a new record first when there is none), durable against power loss.
    static void Save();

    // Compact JSON, members in declaration order, no whitespace.
    static std::string ToJson(const Player& player);
    // Any member order; missing members read as 0 and unknown ones are ignored. Anything that is not a JSON
    // object, or a member of ours whose value is not a 32-bit integer, is unreadable.
    static std::optional<Player> FromJson(std::string_view text);

    static NewRecordDefaults StartingValues();
    static Player NewRecord(const NewRecordDefaults& defaults);
};
