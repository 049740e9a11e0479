#pragma once

#include "app/autoplay/AutoplayEyes.h"
#include "app/autoplay/AutoplayPolicy.h"
#include "app/autoplay/BattleTally.h"
#include "app/autoplay/EconomyLog.h"
#include "app/autoplay/Navigator.h"
#include "app/autoplay/ScenePaths.h"
#include "app/session/GameSession.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EnemyBase;

namespace tw::autoplay {

struct AutoplayOptions {
    SessionOptions session; // its clockStart is set to the scenario runner's default when empty
    double seconds = 120.0; // game time to play
    std::string policy = "greedy";
    // Plays this policy instead of the named one (tests drive the bot with their own).
    std::function<std::unique_ptr<AutoplayPolicy>()> makePolicy;
    std::filesystem::path economyOut; // the CSV; none when empty
    float frameTime = 1.0f / 60.0f;
    // Runs on the stored settings before the first launch (a test seeds a save with coins here).
    std::function<void(SettingsStore&)> beforeLaunch;
    // After every frame (the kill loop paces the run and traces the record here).
    std::function<void()> afterFrame;
};

// Plays the real game headless for a stretch of game time: each frame it looks (AutoplayEyes), asks the
// policy for an errand when the last one ended, and carries it out through the joystick and taps alone, as
// a player would. It fights the battles itself and taps through the start overlay and the end screens.
class AutoplayDriver {
public:
    explicit AutoplayDriver(AutoplayOptions options);
    ~AutoplayDriver();
    AutoplayDriver(const AutoplayDriver&) = delete;
    AutoplayDriver& operator=(const AutoplayDriver&) = delete;

    // 0 after the whole stretch, with a summary on out; 1 with a message on err when the policy is unknown
    // or the CSV cannot be written.
    int Run(std::ostream& out, std::ostream& err);
    const EconomyLog& Log() const { return *m_Log; }
    // Every battle fought so far, won or lost.
    const BattleTally& Battles() const { return m_Battles; }

private:
    Engine& GetEngine() { return m_Session->GetEngine(); }
    void Tick();
    bool HandleScreens();
    void Decide();
    void Carry();
    void EndErrand(bool done);
    void Fight();
    // Steers the leader towards target; true once within `within` (the joystick is then released).
    bool MoveTo(glm::vec3 target, float within, float speed = 1.0f);
    void Push(glm::vec3 direction, float speed);
    void HoldStill();
    void Press(const std::string& path);
    glm::vec3 Leader();
    void StartPhase(int phase);
    double InPhase() const { return m_Time - m_PhaseStart; }
    void Observe();
    EconomySnapshot Snapshot();
    void WriteSummary(std::ostream& out, double wallSeconds);

    AutoplayOptions m_Options;
    std::unique_ptr<GameSession> m_Session;
    std::unique_ptr<AutoplayPolicy> m_Policy;
    AutoplayEyes m_Eyes;
    ScenePaths m_Paths; // the screens and buttons it taps
    std::vector<EnemyBase*> m_Enemies;
    Navigator m_Navigator;
    View m_View;
    std::unique_ptr<std::ostream> m_File;
    std::unique_ptr<EconomyLog> m_Log;
    double m_Time = 0.0;
    long m_Frame = 0;

    std::optional<Errand> m_Errand;
    double m_ErrandStart = 0.0;
    double m_Deadline = 0.0;
    int m_Phase = 0;
    double m_PhaseStart = 0.0;
    int m_StartPlots = 0; // plots owned when a purchase began
    int m_LastPrice = 0;
    double m_PriceSince = 0.0;
    bool m_SawBattle = false;

    // Getting unstuck: where the leader stood at the last check, and a sideways push for a moment.
    glm::vec3 m_CheckPosition{0.0f};
    double m_CheckTime = 0.0;
    int m_Stuck = 0;
    double m_UnstickUntil = -1.0;
    glm::vec3 m_UnstickDirection{0.0f};
    double m_PlannedAt = -1.0e9;
    double m_SurveyedAt = -1.0e9;

    // Screens: when each was first seen, so taps come after a moment, as a person's would.
    double m_ScreenSince = -1.0;
    std::string m_Screen;

    // What the CSV counts beyond the save.
    int m_HandedIn = 0;
    int m_FromBase = 0;
    int m_FromCrops = 0;
    int m_LastProduce = 0; // the amount on the main base's produce last frame
    int m_Harvested = 0;
    BattleTally m_Battles;
    int m_Won = 0;
    int m_Lost = 0;
    int m_LastMaterial = 0;
    int m_LastRipe = -1;
    const void* m_LastManager = nullptr;
    std::vector<std::string> m_Events;
};

} // namespace tw::autoplay
