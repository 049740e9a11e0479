#pragma once

#include "game/core/Player.h"
#include "platform/storage/SettingsStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a new save record starts with: the army controller's m_StartingSnakeSize, m_StartingCoins and
// m_StartingResources, or these when the scene has no army.
struct NewRecordDefaults {
    int m_StartingSnakeSize = 5;
    int m_StartingCoins = 0;
    int m_StartingResources = 0;
};

// Holds the one save record of the run and moves it to and from the stored settings. Everyone reads the
// fields of m_Player directly; its coins and material change only through Wallet (game/core/Wallet.h).
// Storage is reached through Load(), Save() and the Store* functions: a per-feature key is always written
// together with the current record, in one transaction, so after any crash the two agree. None of them
// throws; a write that fails stays in memory (reads through Settings() see it) and is written at the next
// save point.
class PlayerData {
public:
    PlayerData() = delete;

    // The record in use; none until the first Load(). Kept across scene loads.
    inline static std::optional<Player> m_Player;
    static constexpr std::string_view PLAYER_PREFS_SAVE_KEY = "Tarnwick";
    // The reward of a battle won and not yet paid by the won screen; paid into the record at the next load.
    static constexpr std::string_view REWARD_DUE_SAVE_KEY = "BattleRewardDue";
    // A text under PLAYER_PREFS_SAVE_KEY that cannot be read is kept under this prefix and 1, 2, ... (the
    // first free number), so a bad save is never lost. No dots, so state paths can name the key.
    static constexpr std::string_view UNREADABLE_SAVE_KEY_PREFIX = "Tarnwick_unreadable_";
    // Stored levels are brought into 0..LEVEL_CAP at load. The cap keeps every size and product formed from
    // a level inside 32 bits: a level times a per-level tuning factor below LEVEL_FACTOR_LIMIT (health per
    // level, army size per level, slots per merge level; the content check refuses larger ones) is at most
    // 10,000 x 200,000 = 2,000,000,000 < 2^31. Prices grow by a factor per level and are saturated at
    // INT_MAX well before the cap (1.45^60 alone passes 2^31), so a level past the price of INT_MAX coins
    // cannot have been bought; 10,000 is far above any level a player reaches.
    static constexpr int LEVEL_CAP = 10000;
    static constexpr int LEVEL_FACTOR_LIMIT = 200000;
    // Battles won, brought into 0..BATTLE_ID_CAP at load: the difficulty past the authored list grows with
    // the battle number, and the reward (a float factor 1 + c x (id - n) times the authored reward,
    // saturated) and the scaled wave counts (capped by the wave controller) stay inside 32 bits; a player
    // wins one battle in a few minutes, so 100,000 is centuries of play.
    static constexpr int BATTLE_ID_CAP = 100000;
    // The largest army the game supports: a stored army starts with 1..ARMY_CAP characters (one stored as
    // none starts with m_StartingSnakeSize).
    static constexpr int ARMY_CAP = 1000;

    // Reads the stored record; when there is none, or it cannot be read, a new record is written.
    static void Load();
    // A save point: writes m_Player (a new record first when there is none) and anything still waiting
    // from a failed write, durable against power loss.
    static void Save();

    // Write (or delete) one per-feature key and the current record text in one transaction.
    static void StoreInt(std::string_view key, int value);
    static void StoreString(std::string_view key, std::string_view value);
    static void DeleteStored(std::string_view key);
    // Several per-feature keys (a value, or none to delete) and the record, in one transaction.
    static void Store(std::vector<tw::StoreChange> changes);
    // Stages the current record text beside what is staged already and hands it all over to the store as one
    // transaction; once the keys have been written before, nothing is allocated.
    static void CommitStagedWithRecord(tw::SettingsStore& settings) noexcept;

    // A per-feature int as stored, brought into low..high with one warning when it is not (a number written
    // as text reads as that number; other text, or no key, gives fallback).
    static int StoredInt(std::string_view key, int fallback, int low, int high, std::string_view what = {});
    // The bag count read at start, brought into 0..armyCount (one warning when it was not).
    static int PlayableBagCount(int stored, int armyCount);

    // Compact JSON, members in declaration order, no whitespace.
    static std::string ToJson(const Player& player);
    static void AppendJson(const Player& player, std::string& text);

    // Once a frame, with the real seconds of the run: a record that differs from the one last handed to
    // the store is handed over, at most once every COMMIT_SPACING_SECONDS, so whatever the player sees
    // earned or spent is in the file within a second (save points and per-feature keys carry it too).
    // The hand-over allocates nothing once the record's key has been written.
    static void KeepUp(double realNow) noexcept;
    static constexpr double COMMIT_SPACING_SECONDS = 0.25;
    // The record now in the store's hands (it is written with the next change when it differs).
    static void NoteCommitted(const Player& player);
    // A battle reward left due by a game that ended before the won screen: paid into the record, stored.
    static void PayRewardDue();
    // Any member order; missing members read as 0 and unknown ones are ignored. Anything that is not a JSON
    // object, has anything but white space after the object (a NUL byte included), or a member of ours whose
    // value is not a 32-bit integer, is unreadable.
    static std::optional<Player> FromJson(std::string_view text);

    static NewRecordDefaults StartingValues();

private:
    inline static std::optional<Player> s_Committed;
    inline static double s_LastKeptAt = -1.0;
    inline static std::string s_RecordText;

public:
    static Player NewRecord(const NewRecordDefaults& defaults);
};
