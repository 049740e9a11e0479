/*
 * Gives a test a complete engine without a window, backed by a scratch directory, its own settings
 * file, a clock the test controls and services it can inspect. Content is added first, then Create
 * resolves it and builds the engine, Start boots it, and the Step methods run frames. The engine
 * works on pointers to members of the same object, so they must outlive it.
 */
#pragma once

#include "platform/core/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "platform/services/InputState.h"
#include "platform/text/DateTimeText.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace tw::test {

// A scratch directory removed when the test ends.
class TempDir {
public:
    TempDir() {
        const auto base = std::filesystem::temp_directory_path();
        std::random_device rd;
        for (;;) {
            m_Path = base / ("tarnwick-test-" + std::to_string(rd()));
            // False means the name is already taken, so another number is drawn; other failures
            // throw and end the loop.
            if (std::filesystem::create_directory(m_Path)) {
                break;
            }
        }
    }
    ~TempDir() {
        // The error code keeps a failed removal from throwing out of the destructor, which would
        // end the process.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// A headless engine with recording services and a simulated wall clock, for tests:
//   TestEngine t; t.Content().AddSceneText(R"({"objects": [...]})", "fixture"); t.Start(); t.Step(10);
class TestEngine {
public:
    explicit TestEngine(std::uint64_t seed = 1, UtcTime start = UtcTime::FromCivil(2026, 3, 1, 9, 0, 0))
        : m_Content(m_ContentTime), m_Clock(start), m_Settings(m_Dir.Path() / "settings.db") {
        m_Content.DefineLayers({"Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI"});
        m_Services.haptics = &haptics;
        m_Services.audioMixer = &audio;
        m_Services.publisherAnalytics = &publisher;
        m_Services.serviceAnalytics = &service;
        m_Services.input = &input;
        m_Seed = seed;
    }

    ContentLibrary& Content() { return m_Content; }
    SettingsStore& Settings() { return m_Settings; }
    SimulatedWallClock& Clock() { return m_Clock; }
    const std::filesystem::path& DataDir() const { return m_Dir.Path(); }

    // Reads the content added so far and boots scene 0 (if any). Systems may be added in between.
    Engine& Create() {
        // Calling this again replaces the engine, leaving references to the earlier one dangling.
        m_Content.Resolve();
        m_Engine =
            std::make_unique<Engine>(m_Content, EngineOptions{m_Seed, &m_Settings, &m_Clock, m_Services});
        return *m_Engine;
    }
    Engine& Start() {
        // An engine already made by Create is kept, along with the systems added to it.
        if (!m_Engine) {
            Create();
        }
        m_Engine->Boot(m_Content.SceneCount() > 0 ? 0 : -1);
        return *m_Engine;
    }
    // This, GetScene and Step need Create or Start to have run, as the pointer is null until then.
    Engine& GetEngine() { return *m_Engine; }
    Scene& GetScene() { return m_Engine->GetScene(); }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            m_Engine->Frame(dt);
        }
    }
    // A key pressed for one frame and let go in the next, as a player taps it.
    void TapKey(Key key) {
        input.BeginFrame();
        input.SetKey(key, true);
        Step(1);
        input.BeginFrame();
        input.SetKey(key, false);
        Step(1);
    }
    void StepSeconds(double seconds, float dt = 1.0f / 60.0f) {
        // Rounds to the nearest frame. As a float, 1/60 is slightly too large, so one second
        // divides to 59.999997 and plain truncation would run 59 frames.
        const int frames = static_cast<int>(seconds / dt + 0.5);
        Step(frames, dt);
    }

    RecordingHaptics haptics;
    HeadlessAudioMixer audio;
    RecordingPublisherAnalytics publisher;
    RecordingServiceAnalytics service;
    InputState input;

private:
    // Members are destroyed in reverse order: the engine goes first, then the settings, and the
    // directory holding their file last.
    TempDir m_Dir;
    Time m_ContentTime;
    ContentLibrary m_Content;
    SimulatedWallClock m_Clock;
    SettingsStore m_Settings;
    Services m_Services;
    std::uint64_t m_Seed = 1;
    std::unique_ptr<Engine> m_Engine;
};

} // namespace tw::test
