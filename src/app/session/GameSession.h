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
class GameSession {
public:
    // Reads and checks all content (SceneDataError) and opens the stored settings (StorageError).
    explicit GameSession(SessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void Boot();
    void Frame(float realSeconds);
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
    void OpenSettings();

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
    // Real seconds until the publisher SDK becomes ready (PublisherReadiness::Later).
    double m_PublisherWait = -1.0;
};

// Registers the engine's and the game's component types (once per process).
void RegisterAllTypes();

} // namespace tw
