#pragma once

#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/WallClock.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "platform/services/InputState.h"
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/storage/SettingsStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tw {

struct SessionOptions {
    std::filesystem::path contentDir;
    std::filesystem::path dataDir;
    std::uint64_t seed = 0;
    // A simulated wall clock starting here (headless runs); the machine's clock when empty.
    std::optional<UtcTime> clockStart;
    // Developer keys and tools.
    bool dev = false;
    // Machine services from the windowed backend; headless ones are used for whatever is null.
    IHaptics* haptics = nullptr;
    IAudioMixer* audioMixer = nullptr;
    // The publisher analytics SDK: ready on the first frame, ready after publisherReadySeconds of real
    // time (its initialised event then), never ready, or missing altogether.
    enum class PublisherReadiness { Ready, Later, Never, Missing };
    PublisherReadiness publisher = PublisherReadiness::Ready;
    double publisherReadySeconds = 0.0;
    // Drawing and the poses of culling Animators skip what the main camera cannot see; off, everything is
    // drawn and posed (to compare pictures and runs).
    bool viewCulling = true;
    // The game's soft hints for a player at the screen (the marker after standing idle); a player's window
    // turns them on, scenarios, autoplay and replays leave them off.
    bool playerHints = false;
    // Stored writes are written on a thread of their own; false writes them on the main loop after each
    // frame (a platform without threads).
    bool writerThread = true;
};

// One run of the game on a data directory: its content, stored settings, services, engine and engine
// systems. Relaunch() is the player closing and reopening the app.
//
// A store that holds the player's save but cannot be opened (a lock held by another program, a full disk,
// an I/O error) holds the game back: no engine starts and nothing is written, so no fresh game stands in
// for the player's. Frame() tries the store again every STORE_RETRY_SECONDS of real time, and once it
// opens the game boots on it (when Boot() was asked for meanwhile).
class GameSession {
public:
    static constexpr double STORE_RETRY_SECONDS = 2.0;
    // A retry waits this long for another program's lock: the hold screen keeps being drawn meanwhile.
    static constexpr int STORE_RETRY_BUSY_TIMEOUT_MS = 20;
    // What the hold screen says.
    static constexpr std::string_view HOLD_TITLE = "Your save cannot be reached";
    static constexpr std::string_view HOLD_LOCKED = "Another program is using it";
    static constexpr std::string_view HOLD_FULL = "The disk is full";
    static constexpr std::string_view HOLD_OTHER = "It cannot be read just now";
    static constexpr std::string_view HOLD_SAFE = "Nothing is written over it";
    static constexpr std::string_view HOLD_RETRYING = "Retrying…";
    static std::string_view HoldReason(StorageError::Kind kind);

    // Reads and checks all content (SceneDataError) and opens the stored settings (StorageError).
    explicit GameSession(SessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Starts the engine, or, while the store cannot be reached, as soon as it can.
    void Boot();
    // One frame of the game, or while the store cannot be reached, one step of waiting for it.
    void Frame(float realSeconds);
    // The save is there but cannot be opened: the game waits for it.
    bool IsWaitingForStore() const { return m_Settings->IsUnreachable(); }
    // For the tools that drive the game frame by frame (scenarios, the autoplayer): throws StorageError
    // when the save cannot be reached, as they cannot wait for it.
    void RequireStore() const;
    // How many times the store was opened again while it could not be reached.
    int StoreRetries() const { return m_StoreRetries; }
    void Pause(bool paused);
    bool IsPaused() const { return m_Paused; }
    // Sends the quit callbacks and shuts the engine down.
    void Quit();
    // Quits, then starts again on the same data directory with no state kept in memory; a simulated wall
    // clock moves on by closedSeconds in between (the time the app stayed closed).
    void Relaunch(double closedSeconds = 0.0);
    bool IsRunning() const { return m_Engine != nullptr; }

    Engine& GetEngine() { return *m_Engine; }
    ContentLibrary& Content() { return *m_Content; }
    SettingsStore& Settings() { return *m_Settings; }
    InputState& Input() { return m_Input; }
    IWallClock& Clock() { return *m_Clock; }
    // The simulated clock of a headless run, or null.
    SimulatedWallClock* SimulatedClock() { return m_SimulatedClock; }
    const SessionOptions& Options() const { return m_Options; }

    // Called after every boot, once the engine exists (the backend adds its drawing here).
    void OnBoot(std::function<void(Engine&)> hook) { m_BootHooks.push_back(std::move(hook)); }

private:
    void StartEngine();
    void StopEngine();
    void OpenSettings(int busyTimeoutMs = SettingsStore::OPEN_BUSY_TIMEOUT_MS, bool again = false);
    void RetryStore(float realSeconds);

    SessionOptions m_Options;
    Time m_ContentTime;
    std::unique_ptr<ContentLibrary> m_Content;
    AnimatorControllerLibrary m_Animators;
    std::unique_ptr<SettingsStore> m_Settings;
    std::unique_ptr<IWallClock> m_Clock;
    SimulatedWallClock* m_SimulatedClock = nullptr;
    HeadlessHaptics m_HeadlessHaptics;
    HeadlessAudioMixer m_HeadlessAudio;
    std::unique_ptr<AnalyticsEventFile> m_AnalyticsFile;
    std::unique_ptr<JsonLinesPublisherAnalytics> m_Publisher;
    std::unique_ptr<JsonLinesServiceAnalytics> m_Service;
    InputState m_Input;
    std::vector<std::unique_ptr<EngineSystem>> m_Systems;
    std::unique_ptr<Engine> m_Engine;
    std::vector<std::function<void(Engine&)>> m_BootHooks;
    bool m_Paused = false;
    // Boot() was asked for while the store could not be reached.
    bool m_BootWanted = false;
    double m_StoreRetryIn = STORE_RETRY_SECONDS;
    int m_StoreRetries = 0;
    // Real seconds until the publisher SDK becomes ready (PublisherReadiness::Later).
    double m_PublisherWait = -1.0;
};

// Registers the engine's and the game's component types (once per process).
void RegisterAllTypes();

} // namespace tw
