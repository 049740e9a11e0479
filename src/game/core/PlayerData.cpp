#include "game/core/PlayerData.h"

#include "game/army/PlayerController.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

std::optional<std::int32_t> ReadInt32(const nlohmann::json& value) {
    // Strict: a fraction, a string, a bool, null or a number out of range is not quietly converted.
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(u);
    }
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(i);
}

// The next free key for keeping an unreadable record aside.
std::string UnreadableKey(const tw::SettingsStore& settings) {
    std::string key;
    int number = 1;
    do {
        key = std::string(PlayerData::UNREADABLE_SAVE_KEY_PREFIX) + tw::FormatInt(number++);
    } while (settings.HasKey(key));
    return key;
}

// Writes the changes with the current record text, in one transaction. Never throws.
void CommitWithRecord(std::vector<tw::StoreChange>& changes) noexcept {
    try {
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        if (PlayerData::m_Player) {
            changes.push_back(tw::StoreChange{std::string(PlayerData::PLAYER_PREFS_SAVE_KEY),
                                              PlayerData::ToJson(*PlayerData::m_Player)});
        }
        engine->Settings().Commit(changes);
    } catch (const std::exception& e) {
        try {
            tw::LogWarning(std::string("a stored value could not be written: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
}

void ClampField(std::int32_t& value, int low, int high, std::string_view name) {
    if (value >= low && value <= high) {
        return;
    }
    const std::int32_t brought = std::clamp<std::int32_t>(value, low, high);
    tw::LogWarning("the stored " + std::string(name) + " " + tw::FormatInt(value) + " is outside " +
                   tw::FormatInt(low) + ".." + tw::FormatInt(high) + "; it starts as " +
                   tw::FormatInt(brought));
    value = brought;
}

// Brings the stored values into the range the game can use.
void MakePlayable(Player& player) {
    ClampField(player.m_MainBaseUpgradeLvl, 0, PlayerData::LEVEL_CAP, "m_MainBaseUpgradeLvl");
    ClampField(player.m_MainBaseCapacityLvl, 0, PlayerData::LEVEL_CAP, "m_MainBaseCapacityLvl");
    ClampField(player.m_SnakeSizeLvl, 0, PlayerData::LEVEL_CAP, "m_SnakeSizeLvl");
    ClampField(player.m_SnakeStrengthLvl, 0, PlayerData::LEVEL_CAP, "m_SnakeStrengthLvl");
    ClampField(player.m_MergeLvl, 0, PlayerData::LEVEL_CAP, "m_MergeLvl");
    ClampField(player.m_FarmLvl, 0, PlayerData::LEVEL_CAP, "m_FarmLvl");

    const NewRecordDefaults defaults = PlayerData::StartingValues();
    if (player.m_SnakeCount <= 0) {
        // An army of none could never move again.
        tw::LogWarning("the stored m_SnakeCount " + tw::FormatInt(player.m_SnakeCount) +
                       " is not an army; it starts with " + tw::FormatInt(defaults.m_StartingSnakeSize));
        player.m_SnakeCount = defaults.m_StartingSnakeSize;
    }
    // Not the level-made maximum: an army above it is the merge's to trim, and a change of tuning must not
    // cost a player characters at load.
    ClampField(player.m_SnakeCount, 1, PlayerData::ARMY_CAP, "m_SnakeCount");
}

} // namespace

NewRecordDefaults PlayerData::StartingValues() {
    const PlayerController* army = PlayerController::instance.Get();
    if (army == nullptr) {
        return NewRecordDefaults{};
    }
    return NewRecordDefaults{.m_StartingSnakeSize = army->m_StartingSnakeSize,
                             .m_StartingCoins = army->m_StartingCoins,
                             .m_StartingResources = army->m_StartingResources};
}

Player PlayerData::NewRecord(const NewRecordDefaults& defaults) {
    Player player;
    player.m_CoinCount = defaults.m_StartingCoins;
    player.m_ResourcesCount = defaults.m_StartingResources;
    player.m_SnakeCount = defaults.m_StartingSnakeSize;
    return player;
}

std::string PlayerData::ToJson(const Player& player) {
    std::string text = "{";
    for (const Player::FieldEntry& field : Player::FIELDS) {
        if (text.size() > 1) {
            text += ',';
        }
        text += '"';
        text += field.name;
        text += "\":";
        text += tw::FormatInt(player.*field.member);
    }
    text += '}';
    return text;
}

std::optional<Player> PlayerData::FromJson(std::string_view text) {
    // A NUL byte is never part of a record, and the JSON reader takes it for the end of the text: what
    // follows it would be dropped unseen by the next save. Anything else after the object is refused by
    // the strict parse below.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A member of ours given twice is as unreadable as a bad value: which one was meant cannot be told.
    bool repeated = false;
    std::set<std::string, std::less<>> seen;
    const nlohmann::json::parser_callback_t noteRepeats = [&](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json& parsed) {
        if (depth == 1 && event == nlohmann::json::parse_event_t::key && parsed.is_string()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            const bool ours =
                std::any_of(Player::FIELDS.begin(), Player::FIELDS.end(),
                            [&key](const Player::FieldEntry& field) { return field.name == key; });
            if (ours && !seen.insert(key).second) {
                repeated = true;
            }
        }
        return true;
    };
    const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), noteRepeats, false);
    if (json.is_discarded() || !json.is_object() || repeated) {
        return std::nullopt;
    }
    Player player;
    for (const Player::FieldEntry& field : Player::FIELDS) {
        const auto it = json.find(field.name);
        if (it == json.end()) {
            continue;
        }
        const auto value = ReadInt32(*it);
        if (!value) {
            return std::nullopt;
        }
        player.*field.member = *value;
    }
    return player;
}

void PlayerData::Load() {
    tw::Engine* engine = tw::Engine::TryGet();
    if (engine == nullptr) {
        return;
    }
    tw::SettingsStore& settings = engine->Settings();
    const auto stored = settings.GetWide(PLAYER_PREFS_SAVE_KEY);
    if (!stored) {
        Save();
        return;
    }
    if (const auto* text = std::get_if<std::string>(&*stored)) {
        if (auto player = FromJson(*text)) {
            MakePlayable(*player);
            m_Player = *player;
            return;
        }
    }
    // Kept aside and replaced in one transaction: a crash leaves either the bad text where it was or both
    // the copy and the new record, and a copy that could not be written waits in memory with the record,
    // so the bad text is never written over without its copy.
    const std::string key = UnreadableKey(settings);
    std::vector<tw::StoreChange> changes;
    if (const auto* text = std::get_if<std::string>(&*stored)) {
        changes.push_back(tw::StoreChange{key, *text});
        // The content may be anything the player had; its length is enough to tell what happened.
        tw::LogWarning("the save record could not be read; its text (" + tw::FormatInt(text->size()) +
                       " bytes) is kept under " + key + " and a new record is started");
    } else {
        const std::int64_t number = std::get<std::int64_t>(*stored);
        // A number too wide for the store's int is kept as its text.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            changes.push_back(tw::StoreChange{key, static_cast<int>(number)});
        } else {
            changes.push_back(tw::StoreChange{key, std::to_string(number)});
        }
        tw::LogWarning("the save record was stored as a number; it is kept under " + key +
                       " and a new record is started");
    }
    m_Player = NewRecord(StartingValues());
    CommitWithRecord(changes);
    Save();
}

void PlayerData::Save() {
    try {
        if (!m_Player) {
            m_Player = NewRecord(StartingValues());
        }
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        std::vector<tw::StoreChange> changes;
        CommitWithRecord(changes);
        // The progress of a whole round rides on this: make it survive a power loss too.
        engine->Settings().SavePoint();
    } catch (const std::exception& e) {
        try {
            tw::LogWarning(std::string("the save record could not be written: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
}

void PlayerData::StoreInt(std::string_view key, int value) {
    try {
        std::vector<tw::StoreChange> changes{tw::StoreChange{std::string(key), value}};
        CommitWithRecord(changes);
    } catch (...) {
    }
}

void PlayerData::StoreString(std::string_view key, std::string_view value) {
    try {
        std::vector<tw::StoreChange> changes{tw::StoreChange{std::string(key), std::string(value)}};
        CommitWithRecord(changes);
    } catch (...) {
    }
}

void PlayerData::Store(std::vector<tw::StoreChange> changes) {
    try {
        CommitWithRecord(changes);
    } catch (...) {
    }
}

void PlayerData::DeleteStored(std::string_view key) {
    try {
        std::vector<tw::StoreChange> changes{tw::StoreChange{std::string(key), std::nullopt}};
        CommitWithRecord(changes);
    } catch (...) {
    }
}

int PlayerData::PlayableBagCount(int stored, int armyCount) {
    std::int32_t count = stored;
    ClampField(count, 0, std::max(0, armyCount), "ResourcesBagCount");
    return count;
}
