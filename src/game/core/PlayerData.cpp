#include "game/core/PlayerData.h"

#include "game/army/PlayerController.h"
#include "game/core/Wallet.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace {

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
void CommitWithRecord(const std::vector<tw::StoreChange>& changes) noexcept {
    try {
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        tw::SettingsStore& settings = engine->Settings();
        for (const tw::StoreChange& change : changes) {
            if (!change.value) {
                settings.StageDelete(change.key);
            } else if (const int* number = std::get_if<int>(&*change.value)) {
                settings.StageInt(change.key, *number);
            } else {
                settings.StageString(change.key, std::get<std::string>(*change.value));
            }
        }
        PlayerData::CommitStagedWithRecord(settings);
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

// One member of a stored record as written, before its range is known: a whole number (at full width,
// saturated beyond 64 bits), or something that is not one.
struct StoredMember {
    bool present = false;
    bool number = false;
    // Written as that whole number, not as text, a fraction or beyond 64 bits.
    bool exact = true;
    std::int64_t value = 0;
    // How the value was written, for the warning.
    std::string shown;
};

std::int64_t TruncatedToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

StoredMember ReadMember(const nlohmann::json& value) {
    StoredMember member;
    member.present = true;
    member.shown = value.dump();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        member.number = true;
        member.exact = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        member.value = member.exact ? static_cast<std::int64_t>(u) : std::numeric_limits<std::int64_t>::max();
    } else if (value.is_number_integer()) {
        member.number = true;
        member.value = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // A fraction, or a whole number written with an exponent or beyond 64 bits: cut toward zero.
        member.number = true;
        const double number = value.get<double>();
        member.value = TruncatedToInt64(number);
        member.exact = static_cast<double>(member.value) == number && std::fabs(number) < 9.2e18;
    } else if (value.is_string()) {
        // A number written as text reads as that number; any other text is not a number.
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t parsed = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, parsed);
        member.exact = false;
        if (error == std::errc{} && stop == end && !text.empty()) {
            member.number = true;
            member.value = parsed;
        } else if (error == std::errc::result_out_of_range && stop == end) {
            member.number = true;
            member.value = text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                               : std::numeric_limits<std::int64_t>::max();
        }
    }
    return member;
}

// The member brought into low..high, one warning when it was not a number in that range; a member that is
// not a number at all starts as fallback (itself brought into the range).
std::int32_t Playable(const StoredMember& member, std::int64_t low, std::int64_t high, std::int64_t fallback,
                      std::string_view name) {
    high = std::max(low, high);
    const std::int64_t start = std::clamp(fallback, low, high);
    if (!member.present) {
        return static_cast<std::int32_t>(start);
    }
    if (!member.number) {
        tw::LogWarning("the stored " + std::string(name) + " " + member.shown +
                       " is not a number; it starts as " + tw::FormatInt(start));
        return static_cast<std::int32_t>(start);
    }
    if (member.value >= low && member.value <= high) {
        if (!member.exact) {
            tw::LogWarning("the stored " + std::string(name) + " " + member.shown +
                           " is not written as a whole number; it starts as " + tw::FormatInt(member.value));
        }
        return static_cast<std::int32_t>(member.value);
    }
    const std::int64_t brought = std::clamp(member.value, low, high);
    tw::LogWarning("the stored " + std::string(name) + " " + member.shown + " is outside " +
                   tw::FormatInt(low) + ".." + tw::FormatInt(high) + "; it starts as " +
                   tw::FormatInt(brought));
    return static_cast<std::int32_t>(brought);
}

// Tokens some writers use for numbers JSON cannot hold: read as members that are not numbers, so the rest
// of the record is kept.
// (A colon, blanks, an optional sign, one of the tokens, blanks and a comma or a closing brace: the signed
// token becomes null. Written out by hand: std::regex costs a lot for this, and g++ 12 warns inside it.)
std::string WithoutNonNumbers(std::string_view text) {
    static constexpr std::string_view TOKENS[] = {"NaN", "nan", "Infinity", "infinity", "inf", "Inf"};
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        out.push_back(c);
        ++i;
        if (c != ':') {
            continue;
        }
        std::size_t at = i;
        while (at < text.size() && blank(text[at])) {
            ++at;
        }
        const std::size_t valueStart = at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        for (std::string_view token : TOKENS) {
            if (text.substr(at, token.size()) != token) {
                continue;
            }
            std::size_t end = at + token.size();
            while (end < text.size() && blank(text[end])) {
                ++end;
            }
            if (end < text.size() && (text[end] == ',' || text[end] == '}')) {
                out.append(text.substr(i, valueStart - i));
                out.append("null");
                out.append(text.substr(at + token.size(), end + 1 - (at + token.size())));
                i = end + 1;
                break;
            }
        }
    }
    return out;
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
    std::string text;
    AppendJson(player, text);
    return text;
}

namespace {

using StoredMembers = std::array<StoredMember, Player::FIELDS.size()>;

std::optional<nlohmann::json> ParseObject(std::string_view text, bool& repeated) {
    // A member of ours given twice is unreadable: which one was meant cannot be told.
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
    nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), noteRepeats, false);
    if (json.is_discarded() || !json.is_object() || repeated) {
        return std::nullopt;
    }
    return json;
}

// The record's members as written; none when the text is not a record at all.
std::optional<StoredMembers> ReadMembers(std::string_view text) {
    // A NUL byte is never part of a record, and the JSON reader takes it for the end of the text: what
    // follows it would be dropped unseen by the next save. Anything else after the object is refused by
    // the strict parse.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    bool repeated = false;
    std::optional<nlohmann::json> json = ParseObject(text, repeated);
    if (!json && !repeated) {
        json = ParseObject(WithoutNonNumbers(text), repeated);
    }
    if (!json) {
        return std::nullopt;
    }
    // A member that is missing reads as 0, as written so.
    StoredMembers members;
    for (StoredMember& member : members) {
        member = StoredMember{.present = true, .number = true, .value = 0, .shown = "0"};
    }
    for (std::size_t i = 0; i < Player::FIELDS.size(); ++i) {
        const auto it = json->find(Player::FIELDS[i].name);
        if (it != json->end()) {
            members[i] = ReadMember(*it);
        }
    }
    return members;
}

const StoredMember& MemberOf(const StoredMembers& members, std::int32_t Player::*field) {
    for (std::size_t i = 0; i < Player::FIELDS.size(); ++i) {
        if (Player::FIELDS[i].member == field) {
            return members[i];
        }
    }
    return members[0];
}

// Every member brought into the range the game can use, each on its own.
Player PlayableRecord(const StoredMembers& members) {
    Player player;
    const auto read = [&](std::int32_t Player::*field, std::int64_t low, std::int64_t high,
                          std::int64_t fallback) {
        for (const Player::FieldEntry& entry : Player::FIELDS) {
            if (entry.member == field) {
                player.*field = Playable(MemberOf(members, field), low, high, fallback, entry.name);
            }
        }
    };
    constexpr std::int64_t MOST = std::numeric_limits<std::int32_t>::max();
    read(&Player::m_CoinCount, 0, MOST, 0);
    read(&Player::m_ResourcesCount, 0, MOST, 0);
    read(&Player::m_TempResources, 0, MOST, 0);
    // The farm size is brought to the plots laid out when they are (the game manager knows how many).
    read(&Player::m_FarmSize, 0, MOST, 0);
    for (std::int32_t Player::*level :
         {&Player::m_MainBaseUpgradeLvl, &Player::m_MainBaseCapacityLvl, &Player::m_SnakeSizeLvl,
          &Player::m_SnakeStrengthLvl, &Player::m_MergeLvl, &Player::m_FarmLvl}) {
        read(level, 0, PlayerData::LEVEL_CAP, 0);
    }
    // 1..the maximum the stored levels give (never none: an army of none could never move again). One
    // stored as none, or as no number, starts with the starting size.
    const NewRecordDefaults defaults = PlayerData::StartingValues();
    const PlayerController* army = PlayerController::instance.Get();
    const std::int64_t largest = std::min<std::int64_t>(
        PlayerData::ARMY_CAP, army != nullptr ? army->MaxSizeFor(player) : PlayerData::ARMY_CAP);
    const StoredMember& snakes = MemberOf(members, &Player::m_SnakeCount);
    if (snakes.present && snakes.number && snakes.value <= 0) {
        const std::int64_t start =
            std::clamp<std::int64_t>(defaults.m_StartingSnakeSize, 1, std::max<std::int64_t>(1, largest));
        tw::LogWarning("the stored m_SnakeCount " + snakes.shown + " is not an army; it starts with " +
                       tw::FormatInt(start));
        player.m_SnakeCount = static_cast<std::int32_t>(start);
    } else {
        read(&Player::m_SnakeCount, 1, largest, defaults.m_StartingSnakeSize);
    }
    return player;
}

std::int32_t SaturatedInt32(const StoredMember& member) {
    return member.number
               ? static_cast<std::int32_t>(std::clamp<std::int64_t>(member.value,
                                                                    std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max()))
               : 0;
}

} // namespace

void PlayerData::PayRewardDue() {
    tw::Engine* engine = tw::Engine::TryGet();
    if (engine == nullptr || !m_Player || !engine->Settings().HasKey(REWARD_DUE_SAVE_KEY)) {
        return;
    }
    const int due = StoredInt(REWARD_DUE_SAVE_KEY, 0, 0, std::numeric_limits<int>::max(), "battle reward");
    Wallet::EarnCoins(due);
    tw::LogInfo("the reward of the battle won last (" + tw::FormatInt(due) +
                " coins) had not been paid when the game ended; it is paid now");
    std::vector<tw::StoreChange> changes{tw::StoreChange{std::string(REWARD_DUE_SAVE_KEY), std::nullopt}};
    CommitWithRecord(changes);
}

void PlayerData::NoteCommitted(const Player& player) {
    s_Committed = player;
}

void PlayerData::AppendJson(const Player& player, std::string& text) {
    text += '{';
    bool first = true;
    for (const Player::FieldEntry& field : Player::FIELDS) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += '"';
        text += field.name;
        text += "\":";
        // Short enough for the string's own buffer: no allocation.
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), player.*field.member);
        text.append(digits, error == std::errc{} ? end : digits);
    }
    text += '}';
}

void PlayerData::KeepUp(double realNow) noexcept {
    if (!m_Player || (s_Committed && *s_Committed == *m_Player)) {
        return;
    }
    // A new engine's clock starts again from 0.
    if (realNow >= s_LastKeptAt && realNow - s_LastKeptAt < COMMIT_SPACING_SECONDS) {
        return;
    }
    try {
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        s_RecordText.clear();
        AppendJson(*m_Player, s_RecordText);
        tw::SettingsStore& settings = engine->Settings();
        settings.StageString(PLAYER_PREFS_SAVE_KEY, s_RecordText);
        (void)settings.CommitStaged();
        s_Committed = *m_Player;
        s_LastKeptAt = realNow;
    } catch (...) {
    }
}

std::optional<Player> PlayerData::FromJson(std::string_view text) {
    const auto members = ReadMembers(text);
    if (!members) {
        return std::nullopt;
    }
    Player player;
    for (std::size_t i = 0; i < Player::FIELDS.size(); ++i) {
        player.*Player::FIELDS[i].member = SaturatedInt32((*members)[i]);
    }
    return player;
}

void PlayerData::Load() {
    s_LastKeptAt = -COMMIT_SPACING_SECONDS;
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
        if (const auto members = ReadMembers(*text)) {
            m_Player = PlayableRecord(*members);
            // As stored; brought into range, it is written with the next change.
            NoteCommitted(*m_Player);
            PayRewardDue();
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

void PlayerData::CommitStagedWithRecord(tw::SettingsStore& settings) noexcept {
    try {
        if (m_Player) {
            s_RecordText.clear();
            AppendJson(*m_Player, s_RecordText);
            settings.StageString(PLAYER_PREFS_SAVE_KEY, s_RecordText);
            NoteCommitted(*m_Player);
        }
    } catch (...) {
    }
    (void)settings.CommitStaged();
}

// Staged in place: a key written before costs no allocation.
void PlayerData::StoreInt(std::string_view key, int value) {
    if (tw::Engine* engine = tw::Engine::TryGet()) {
        engine->Settings().StageInt(key, value);
        CommitStagedWithRecord(engine->Settings());
    }
}

void PlayerData::StoreString(std::string_view key, std::string_view value) {
    if (tw::Engine* engine = tw::Engine::TryGet()) {
        engine->Settings().StageString(key, value);
        CommitStagedWithRecord(engine->Settings());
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
        if (tw::Engine* engine = tw::Engine::TryGet()) {
            engine->Settings().StageDelete(key);
            CommitStagedWithRecord(engine->Settings());
        }
    } catch (...) {
    }
}

int PlayerData::StoredInt(std::string_view key, int fallback, int low, int high, std::string_view what) {
    try {
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return std::clamp(fallback, low, std::max(low, high));
        }
        const auto stored = engine->Settings().GetWide(key);
        StoredMember member;
        if (stored) {
            if (const auto* number = std::get_if<std::int64_t>(&*stored)) {
                member.present = true;
                member.number = true;
                member.value = *number;
                member.shown = tw::FormatInt(*number);
            } else {
                member = ReadMember(nlohmann::json(std::get<std::string>(*stored)));
            }
        }
        const std::string name =
            what.empty() ? std::string(key) : std::string(what) + " \"" + std::string(key) + "\"";
        return Playable(member, low, high, fallback, name);
    } catch (...) {
        return std::clamp(fallback, low, std::max(low, high));
    }
}

int PlayerData::PlayableBagCount(int stored, int armyCount) {
    std::int32_t count = stored;
    ClampField(count, 0, std::max(0, armyCount), "ResourcesBagCount");
    return count;
}
