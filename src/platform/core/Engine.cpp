/*
 * Runs the game one frame at a time over a single scene: it advances the clocks, takes the physics
 * steps that fit, then runs starts, updates, routines, culling, animation, late updates and
 * drawing. A scene change asked for during a frame waits in m_PendingScene until that frame has
 * ended. Live engines stand in a process-wide list, through which the static accessors find the
 * newest.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace tw {
namespace {
// Live engines in the order they were made; the newest is the current one, whatever order they end in.
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
} // namespace

Engine::Engine(ContentLibrary& content, EngineOptions options)
    : m_Content(content), m_Options(options), m_Random(options.seed), m_Scene(this, m_Time, true) {
    LiveEngines().push_back(this);
}

Engine::~Engine() {
    // The scene is emptied while this engine is still listed, so teardown code that calls Get()
    // finds an engine.
    m_Scene.DestroyAllExceptKept();
    std::erase(LiveEngines(), this);
}

Engine& Engine::Get() {
    assert(!LiveEngines().empty());
    return *LiveEngines().back();
}

Engine* Engine::TryGet() {
    return LiveEngines().empty() ? nullptr : LiveEngines().back();
}

void Engine::Boot(int sceneIndex) {
    TypeRegistry::Global().ResetStatics();
    LoadSceneNow(sceneIndex);
}

void Engine::LoadScene(int index) {
    // Loading at once would destroy objects the frame is still walking. A second request in the
    // same frame replaces the first.
    if (m_InFrame) {
        m_PendingScene = index;
    } else {
        LoadSceneNow(index);
    }
}

void Engine::LoadSceneNow(int index) {
    m_Scene.DestroyAllExceptKept();
    m_SceneIndex = index;
    if (index >= 0 && index < m_Content.SceneCount()) {
        m_Scene.InstantiateMany(m_Content.SceneRoots(index));
    }
    m_Scene.ReserveAhead();
    for (EngineSystem* system : m_Systems) {
        system->SceneLoaded();
    }
}

void Engine::Frame(float realSeconds) {
    m_InFrame = true;
    const float realDt = std::max(0.0f, realSeconds);
    m_Time.unscaledDeltaTime = realDt;
    // The cap and the scale touch game time alone: with a cap of 0.1, a 2 s frame at timeScale 0.5
    // adds 0.05 s here and 2 s to realTime.
    m_Time.frameDeltaTime = std::min(realDt, Time::MAXIMUM_DELTA_TIME) * m_Time.timeScale;
    ++m_Time.frameCount;
    m_Time.time += m_Time.frameDeltaTime;
    m_Time.realTime += realDt;
    m_Options.wallClock->Advance(realDt);

    // Physics steps: as many as the accumulated game time holds.
    m_PhysicsAccumulator += m_Time.frameDeltaTime;
    // What is left over waits for the next frame: with steps of 0.02 s, 0.05 s runs two and keeps
    // 0.01 s.
    while (m_PhysicsAccumulator >= Time::FIXED_DELTA_TIME) {
        m_PhysicsAccumulator -= Time::FIXED_DELTA_TIME;
        m_Time.fixedTime += Time::FIXED_DELTA_TIME;
        m_Time.inPhysicsStep = true;
        m_Scene.RunFixedUpdate();
        for (EngineSystem* system : m_Systems) {
            system->PhysicsStep(Time::FIXED_DELTA_TIME);
        }
        // A loop of its own, so that all systems have stepped before callbacks run.
        for (EngineSystem* system : m_Systems) {
            system->DeliverPhysicsEvents();
        }
        m_Scene.GetScheduler().RunPhysicsStepRoutines();
        m_Time.inPhysicsStep = false;
    }

    m_Scene.RunStarts();
    m_Scene.RunUpdate();
    m_Scene.GetScheduler().RunFrameRoutines();
    m_Scene.GetScheduler().RunDueInvokes();
    for (EngineSystem* system : m_Systems) {
        system->Cull();
    }
    for (EngineSystem* system : m_Systems) {
        system->Animate(m_Time.frameDeltaTime);
    }
    m_Scene.RunLateUpdate();
    if (m_Draw) {
        m_Draw();
    }
    m_Scene.GetScheduler().RunEndOfFrameRoutines();
    m_Scene.FlushDestroyed();
    m_InFrame = false;
    if (m_PendingScene) {
        const int index = *m_PendingScene;
        m_PendingScene.reset();
        LoadSceneNow(index);
    }
}

} // namespace tw
