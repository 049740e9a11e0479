#pragma once

#include "app/session/GameSession.h"
#include "app/session/StatePath.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// What the scenario runner needs from the game to steer and tap; filled in by the game's subsystems.
struct ScenarioHooks {
    // The object "walk_to" steers (the army's leader), or null.
    std::function<GameObject*(Engine&)> leader;
    // The yaw in degrees the joystick is relative to (the camera's).
    std::function<float(Engine&)> cameraYaw;
    // Taps the UI button on this object; false when it is not a button.
    std::function<bool(Engine&, GameObject&)> press;
    // Named roots of state paths ("save").
    std::function<void(StateReader&)> addRoots;
};

ScenarioHooks& GameScenarioHooks();

// Runs a scenario file (see docs/scenarios.md) on the real game with the headless backend.
class ScenarioRunner {
public:
    ScenarioRunner(Json scenario, std::string label, SessionOptions options);
    // 0 when every step passed; 1 with a message on err naming the step otherwise.
    int Run(std::ostream& out, std::ostream& err);

private:
    struct StepKind;
    static const std::vector<StepKind>& StepKinds();
    static const StepKind* FindStepKind(std::string_view key);

    // What is wrong with the scenario file, checked whole before the game starts; empty when nothing.
    std::string Check();
    void StartFresh();
    // The session as a recording had it at the scenario's "at"; false with a message when it cannot be.
    bool StartFromReplay(std::ostream& out, std::ostream& err);
    std::string CheckStep(std::size_t index, const Json& step) const;
    bool RunStep(std::size_t index, const Json& step, std::ostream& out, std::ostream& err);
    void Frames(double seconds);
    bool Compare(const Json& expectations, int mode, std::string& failure);
    StateReader Reader();
    std::string Describe(std::size_t index, const Json& step) const;

    Json m_Scenario;
    std::string m_Label;
    SessionOptions m_Options;
    std::unique_ptr<GameSession> m_Session;
    float m_FrameTime = 1.0f / 60.0f;
    bool m_Quit = false;
};

} // namespace tw
