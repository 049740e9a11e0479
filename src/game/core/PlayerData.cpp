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

// Moves an unreadable stored value aside under a key of its own; false when that could not be written.
bool KeepUnreadable(tw::SettingsStore& settings, const std::variant<int, std::string>& value) {
    int number = 1;
    std::string key;
    do {
        key = std::string(PlayerData::UNREADABLE_SAVE_KEY_PREFIX) + tw::FormatInt(number++);
    } while (settings.HasKey(key));
    try {
        if (const auto* text = std::get_if<std::string>(&value)) {
            settings.SetString(key, *text);
            // The content may be anything the player had; its length is enough to tell what happened.
            tw::LogWarning("the save record could not be read; its text (" + tw::FormatInt(text->size()) +
                           " bytes) is kept under " + key + " and a new record is started");
        } else {
            settings.SetInt(key, std::get<int>(value));
            tw::LogWarning("the save record was stored as a number; it is kept under " + key +
                           " and a new record is started");
        }
    } catch (const tw::StorageError& e) {
        tw::LogWarning(std::string("the unreadable save record could not be kept: ") + e.what());
        return false;
    }
    return true;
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
    const auto stored = settings.Get(PLAYER_PREFS_SAVE_KEY);
    if (!stored) {
        Save();
        return;
    }
    if (const auto* text = std::get_if<std::string>(&*stored)) {
        if (auto player = FromJson(*text)) {
            m_Player = *player;
            return;
        }
    }
    m_Player.reset();
    if (!KeepUnreadable(settings, *stored)) {
        // Never write over a save that could not be moved aside; the new record lives in memory until the
        // next save.
        m_Player = NewRecord(StartingValues());
        return;
    }
    Save();
}

void PlayerData::Save() {
    if (!m_Player) {
        m_Player = NewRecord(StartingValues());
    }
    tw::Engine* engine = tw::Engine::TryGet();
    if (engine == nullptr) {
        return;
    }
    tw::SettingsStore& settings = engine->Settings();
    try {
        settings.SetString(PLAYER_PREFS_SAVE_KEY, ToJson(*m_Player));
        // The progress of a whole round rides on this one write: make it survive a power loss too.
        settings.Flush();
    } catch (const tw::StorageError& e) {
        tw::LogWarning(std::string("the save record could not be written: ") + e.what());
    }
}
