#pragma once

#include "platform/core/Content.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/WallClock.h"
#include "platform/random/Random.h"
#include "platform/services/Services.h"
#include "platform/storage/SettingsStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class Engine;

// An engine module that takes part in the frame loop (physics, animation, UI).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Inside each physics step, after the components' FixedUpdate: step the world.
    virtual void PhysicsStep(float /*dt*/) {}
    // After the world has stepped: deliver trigger and contact callbacks.
    virtual void DeliverPhysicsEvents() {}
    // After the frame's updates, routines and delayed calls, before animation: decide what the camera sees.
    virtual void Cull() {}
    // After the frame's updates, routines and delayed calls: advance animation and its events.
    virtual void Animate(float /*dt*/) {}
    // After a scene has been loaded into the live scene.
    virtual void SceneLoaded() {}
};

struct EngineOptions {
    std::uint64_t seed = 0;
    // The store holding stored settings; the engine does not own it.
    SettingsStore* settings = nullptr;
    IWallClock* wallClock = nullptr;
    Services services;
};

// The host the game runs in: clocks, the live scene, content, stored settings, the random generator and
// the services. One engine runs at a time; game code that has no component at hand reaches it through
// Engine::Get().
class Engine {
public:
    Engine(ContentLibrary& content, EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* TryGet();

    ContentLibrary& Content() { return m_Content; }
    Scene& GetScene() { return m_Scene; }
    Time& GetTime() { return m_Time; }
    const Time& GetTime() const { return m_Time; }
    Random& GetRandom() { return m_Random; }
    SettingsStore& Settings() { return *m_Options.settings; }
    Services& GetServices() { return m_Options.services; }
    UtcTime WallClock() const { return m_Options.wallClock->Now(); }
    IWallClock& GetWallClock() { return *m_Options.wallClock; }
    const LayerTable& Layers() const { return m_Content.Layers(); }
    // The screen in pixels, as the backend last reported it (a 540 x 960 portrait screen headless).
    glm::vec2 ScreenSize() const { return m_ScreenSize; }
    void SetScreenSize(glm::vec2 pixels) { m_ScreenSize = pixels; }

    void AddSystem(EngineSystem& system) { m_Systems.push_back(&system); }
    void RemoveSystem(EngineSystem& system) { std::erase(m_Systems, &system); }
    template <class T> T* FindSystem() const {
        for (EngineSystem* s : m_Systems) {
            if (auto* t = dynamic_cast<T*>(s)) {
                return t;
            }
        }
        return nullptr;
    }
    void SetDrawHook(std::function<void()> draw) { m_Draw = std::move(draw); }

    // Starts the game: static state afresh, then scene 0.
    void Boot(int sceneIndex = 0);
    // Runs one frame that took realSeconds; see the frame order in the engine contract.
    void Frame(float realSeconds);
    // Loads a scene at the end of this frame (or at once when no frame is running).
    void LoadScene(int index);
    int CurrentSceneIndex() const { return m_SceneIndex; }

    void SendPause(bool paused) { m_Scene.SendApplicationPause(paused); }
    void SendQuit() { m_Scene.SendApplicationQuit(); }

private:
    void LoadSceneNow(int index);

    ContentLibrary& m_Content;
    EngineOptions m_Options;
    Time m_Time;
    Random m_Random;
    Scene m_Scene;
    std::vector<EngineSystem*> m_Systems;
    std::function<void()> m_Draw;
    double m_PhysicsAccumulator = 0.0;
    bool m_InFrame = false;
    std::optional<int> m_PendingScene;
    int m_SceneIndex = -1;
    glm::vec2 m_ScreenSize{540.0f, 960.0f};
};

} // namespace tw
