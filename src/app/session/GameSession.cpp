#include "app/session/GameSession.h"

#include "app/session/GameHooks.h"
#include "game/GameContentChecks.h"
#include "game/GameTypes.h"
#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "game/presentation/AnimEvents.h"
#include "platform/PlatformTypes.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Reflection.h"
#include "platform/graphics/ViewCulling.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiComponents.h"

namespace tw {

void RegisterAllTypes() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    RegisterPlatformTypes(TypeRegistry::Global());
    RegisterGameTypes(TypeRegistry::Global());
    InstallGameScenarioHooks();
}

GameSession::GameSession(SessionOptions options) : m_Options(std::move(options)) {
    RegisterAllTypes();
    m_Content = std::make_unique<ContentLibrary>(m_ContentTime);
    m_Content->LoadDirectory(m_Options.contentDir);
    m_Animators.Load(*m_Content);
    AnimationSystem(m_Animators).Validate(*m_Content);
    ValidateButtons(*m_Content);
    ValidateAnimEvents(*m_Content);
    ValidateGameContent(*m_Content);
    // The physics section is read whole here too, so a fault in it stops the run before anything is stored.
    PhysicsWorld().ConfigureFromManifest(m_Content->Manifest(), m_Content->Layers(),
                                         (m_Options.contentDir / "game.json").string());
    std::filesystem::create_directories(m_Options.dataDir);
    OpenSettings();
    if (m_Options.clockStart) {
        auto simulated = std::make_unique<SimulatedWallClock>(*m_Options.clockStart);
        m_SimulatedClock = simulated.get();
        m_Clock = std::move(simulated);
    } else {
        m_Clock = std::make_unique<SystemWallClock>();
    }
    m_AnalyticsFile = std::make_unique<AnalyticsEventFile>(
        m_Options.dataDir / std::string(ANALYTICS_FILE_NAME), std::nothrow);
}

std::string_view GameSession::HoldReason(StorageError::Kind kind) {
    switch (kind) {
    case StorageError::Kind::Locked:
        return HOLD_LOCKED;
    case StorageError::Kind::Full:
        return HOLD_FULL;
    default:
        return HOLD_OTHER;
    }
}

void GameSession::OpenSettings(int busyTimeoutMs, bool again) {
    m_Settings = SettingsStore::OpenForGame(m_Options.dataDir / "settings.db", busyTimeoutMs, again);
    if (m_Settings->IsUnreachable()) {
        m_StoreRetryIn = STORE_RETRY_SECONDS;
        return;
    }
    // The frame hands its writes over; they are written off the frame (on the main loop where there are
    // no threads).
    if (m_Options.writerThread) {
        m_Settings->SetWriter(std::make_unique<ThreadStoreWriter>(*m_Settings));
    } else {
        m_Settings->SetWriter(std::make_unique<MainLoopStoreWriter>(*m_Settings));
    }
}

GameSession::~GameSession() {
    StopEngine();
}

void GameSession::StartEngine() {
    Services services;
    services.haptics = m_Options.haptics != nullptr ? m_Options.haptics : &m_HeadlessHaptics;
    services.audioMixer = m_Options.audioMixer != nullptr ? m_Options.audioMixer : &m_HeadlessAudio;
    // Fresh SDK objects per launch: nothing of the analytics state survives a relaunch.
    m_Publisher = std::make_unique<JsonLinesPublisherAnalytics>(*m_AnalyticsFile);
    m_Service = std::make_unique<JsonLinesServiceAnalytics>(*m_AnalyticsFile);
    services.publisherAnalytics = m_Publisher.get();
    m_PublisherWait = -1.0;
    switch (m_Options.publisher) {
    case SessionOptions::PublisherReadiness::Ready:
        m_Publisher->Initialize();
        break;
    case SessionOptions::PublisherReadiness::Later:
        m_PublisherWait = m_Options.publisherReadySeconds;
        break;
    case SessionOptions::PublisherReadiness::Never:
        break;
    case SessionOptions::PublisherReadiness::Missing:
        services.publisherAnalytics = nullptr;
        break;
    }
    services.serviceAnalytics = m_Service.get();
    services.input = &m_Input;
    services.playerHints = m_Options.playerHints;
    m_Input = InputState{};
    auto physics = std::make_unique<PhysicsWorld>();
    physics->ConfigureFromManifest(m_Content->Manifest(), m_Content->Layers(),
                                   (m_Options.contentDir / "game.json").string());
    m_Systems.push_back(std::move(physics));
    m_Systems.push_back(std::make_unique<AnimationSystem>(m_Animators));
    auto culling = std::make_unique<ViewCulling>();
    culling->SetEnabled(m_Options.viewCulling);
    m_Systems.push_back(std::move(culling));
    m_Engine = std::make_unique<Engine>(
        *m_Content, EngineOptions{m_Options.seed, m_Settings.get(), m_Clock.get(), services});
    for (auto& system : m_Systems) {
        m_Engine->AddSystem(*system);
    }
    for (const auto& hook : m_BootHooks) {
        hook(*m_Engine);
    }
    // The developer keys are this run's choice, not game state: set before the boot, kept across it.
    PlayerController::bDeveloperKeys = m_Options.dev;
    m_Engine->Boot(0);
}

void GameSession::StopEngine() {
    // The engine goes first because it refers to the systems and analytics objects released after
    // it.
    m_Engine.reset();
    m_Systems.clear();
    m_Publisher.reset();
    m_Service.reset();
}

void GameSession::Boot() {
    if (IsWaitingForStore()) {
        m_BootWanted = true;
        return;
    }
    if (!m_Engine) {
        StartEngine();
    }
}

void GameSession::RequireStore() const {
    if (IsWaitingForStore()) {
        throw StorageError(m_Settings->File().string() + ": the save cannot be reached (" +
                               std::string(HoldReason(m_Settings->UnreachableKind())) + ")",
                           m_Settings->UnreachableKind());
    }
}

void GameSession::RetryStore(float realSeconds) {
    m_StoreRetryIn -= static_cast<double>(realSeconds);
    if (m_StoreRetryIn > 0.0) {
        return;
    }
    ++m_StoreRetries;
    // Nothing was written to the stand-in: it is dropped, and the file opened as at a launch.
    OpenSettings(STORE_RETRY_BUSY_TIMEOUT_MS, true);
    if (IsWaitingForStore()) {
        return;
    }
    LogInfo("the save can be reached again (after " + std::to_string(m_StoreRetries) + " retries)");
    if (m_BootWanted) {
        m_BootWanted = false;
        StartEngine();
    }
}

void GameSession::Frame(float realSeconds) {
    if (!m_Engine && IsWaitingForStore()) {
        RetryStore(realSeconds);
        return;
    }
    if (m_Engine && !m_Paused) {
        if (m_PublisherWait >= 0.0) {
            m_PublisherWait -= realSeconds;
            if (m_PublisherWait < 0.0) {
                // Its initialised event comes between frames, on the main thread.
                m_Publisher->Initialize();
            }
        }
        m_Engine->Frame(realSeconds);
        // What the player earned or spent this frame goes to the store within its spacing (game time, so a
        // run commits at the same frames however the writer is scheduled).
        PlayerData::KeepUp(m_Engine->GetTime().realTime);
        m_Settings->Writer().Pump();
    }
}

void GameSession::Pause(bool paused) {
    // Repeating the current state sends nothing, so the engine gets one callback per change.
    if (!m_Engine || paused == m_Paused) {
        return;
    }
    m_Paused = paused;
    m_Engine->SendPause(paused);
}

void GameSession::Quit() {
    if (!m_Engine) {
        return;
    }
    m_Engine->SendQuit();
    StopEngine();
    m_Paused = false;
}

void GameSession::Relaunch(double closedSeconds) {
    Quit();
    if (m_SimulatedClock != nullptr) {
        m_SimulatedClock->Jump(closedSeconds);
    }
    // A closed app keeps nothing but its stored settings: reopen the store as a new process would.
    m_Settings.reset();
    OpenSettings();
    Boot();
}

} // namespace tw
