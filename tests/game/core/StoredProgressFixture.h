#pragma once

#include "app/session/GameSession.h"
#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "game/core/SaveNotice.h"
#include "game/presentation/GameUIController.h"
#include "platform/storage/SettingsStore.h"
#include "support/Checked.h"
#include "support/Files.h"
#include "support/TestEngine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace stored_progress {

inline std::filesystem::path ContentDir() {
    // Without TW_SOURCE_DIR the content folder is looked up under the current directory.
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "content";
}

inline tw::SessionOptions Options(const std::filesystem::path& dataDir) {
    tw::SessionOptions options;
    options.contentDir = ContentDir();
    options.dataDir = dataDir;
    // A fixed seed and start time make runs repeatable.
    options.seed = 7;
    options.clockStart = tw::UtcTime::FromCivil(2026, 3, 1, 9, 0, 0);
    return options;
}

using tw::test::ReadBytes;

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    // Binary mode keeps the bytes exact, and truncation lets a shorter text replace a longer file
    // completely.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The real game, headless, on a data directory: boots at once and taps past the start overlay.
class Game {
public:
    explicit Game(const std::filesystem::path& dataDir) : m_Session(Options(dataDir)) {
        m_Session.Boot();
        TapStart();
    }
    // Asks for the boot only: a save that cannot be reached holds the game back until it can.
    struct Held {};
    Game(const std::filesystem::path& dataDir, Held) : m_Session(Options(dataDir)) { m_Session.Boot(); }

    void TapStart() {
        Frames(2);
        if (GameUIController* ui = GameUIController::instance.Get()) {
            ui->OnClickStart();
        }
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Sixty frames make one second of game time, so Frames(240) is about four seconds.
            m_Session.Frame(1.0f / 60.0f);
        }
    }
    // Going to the background and back: both are save points.
    void PauseAndResume() {
        m_Session.Pause(true);
        m_Session.Pause(false);
        Frames(1);
    }
    void Quit() { m_Session.Quit(); }

    Player& Record() { return *PlayerData::m_Player; }
    tw::SettingsStore& Settings() { return m_Session.Settings(); }
    PlayerController& Army() { return tw::test::Must(PlayerController::instance, "the army"); }
    GameUIController& Ui() { return *GameUIController::instance.Get(); }
    // The notice on the HUD now, or "" when none shows.
    std::string Notice() {
        if (!m_Session.IsRunning()) {
            return "<not running>";
        }
        const tw::GameObject* object = m_Session.GetEngine().GetScene().Find("/HudCanvas/SaveNotice");
        const SaveNotice* notice = object != nullptr ? object->GetComponent<SaveNotice>() : nullptr;
        return notice != nullptr ? notice->ShownText() : "<no notice object>";
    }
    bool Running() { return m_Session.IsRunning(); }
    tw::GameSession& Session() { return m_Session; }

private:
    tw::GameSession m_Session;
};

// What a fresh process would read from the file now.
inline std::optional<Player> StoredRecord(const std::filesystem::path& dataDir) {
    tw::SettingsStore store(dataDir / "settings.db");
    const auto text = store.Get(PlayerData::PLAYER_PREFS_SAVE_KEY);
    // A missing key and a key holding an integer both count as no record.
    if (!text || !std::holds_alternative<std::string>(*text)) {
        return std::nullopt;
    }
    return PlayerData::FromJson(std::get<std::string>(*text));
}

} // namespace stored_progress
