/*
 * Plays the game unattended. Each frame Run calls Tick, which looks at the game and then taps
 * through a screen, fights or works on an errand; the session then advances one frame and a
 * Snapshot goes to the economy log. The policy chooses the errands: Decide fetches one, Carry
 * works it off in phases over many frames, and EndErrand reports the outcome back. Walking goes
 * through MoveTo, which steers the joystick, and buttons go through Press. These steps share
 * m_Time, the game time Run sets before each Tick, and the view that Observe refreshes.
 */
#include "app/autoplay/AutoplayDriver.h"

#include "app/session/ScenarioRunner.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/GateController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>
#include <ostream>

namespace tw::autoplay {
namespace {

// The screens the driver taps through: the overlay waiting for a first tap, and the two end screens.
constexpr const char* START_PANEL = "/HudCanvas/StartPanel";
constexpr const char* WON_PANEL = "/HudCanvas/BattleWonPanel";
constexpr const char* WON_HOME = "/HudCanvas/BattleWonPanel/Card/BtnGoHome";
constexpr const char* LOST_PANEL = "/HudCanvas/GameOverPanel";
constexpr const char* LOST_HOME = "/HudCanvas/GameOverPanel/Card/BtnGoHome";
// A person looks at a screen a moment before tapping it.
constexpr double TAP_DELAY = 0.5;
// The bot's eyes refresh this often (in frames); the leader's own position is read every frame.
constexpr long LOOK_EVERY = 6;
// Stuck: moved less than this in a check interval while pushing the joystick.
constexpr float STUCK_DISTANCE = 0.4f;
constexpr double STUCK_INTERVAL = 1.5;
constexpr double UNSTICK_SECONDS = 0.8;
// Counted per errand. With a check every 1.5 s, an errand that makes no headway at all is given up
// after about 6 s of walking.
constexpr int STUCK_GIVE_UP = 4;
// How often the map of what is solid is drawn again while walking, in game seconds.
constexpr double SURVEY_EVERY = 2.0;
// In a battle: well inside a character's reach (its range volume is 3.5 units round it), so the file
// behind the leader reaches too, without walking into the blows.
constexpr float STAND_OFF = 2.0f;

// The longest an errand of this kind may take, in game seconds, before Carry ends it.
double Timeout(Errand::Kind kind) {
    switch (kind) {
    case Errand::Kind::Wait:
    case Errand::Kind::Tap:
        return 1.0e9; // bounded by their own length
    case Errand::Kind::Battle:
        return 120.0; // the walk to the gate; the battle itself ends on its own
    case Errand::Kind::Harvest:
    case Errand::Kind::BuyPlot:
        return 150.0;
    default:
        return 90.0;
    }
}

// Counts the harvestable crops on unlocked plots and sets owned to the number of those plots.
// Empty references are skipped, so a plot or crop that has gone does not count.
int CountRipe(const GameManager& manager, int& owned) {
    int ripe = 0;
    owned = 0;
    for (const Ref<FarmAreaController>& ref : manager.m_FarmAreaController) {
        const FarmAreaController* plot = ref.Get();
        if (plot == nullptr || !plot->m_IsUnlocked) {
            continue;
        }
        ++owned;
        for (const Ref<FarmController>& crop : plot->m_SpawnedFarms) {
            if (const FarmController* c = crop.Get(); c != nullptr && c->m_IsHarvestable) {
                ++ripe;
            }
        }
    }
    return ripe;
}

std::string Describe(const Errand& errand) {
    std::string text = ErrandKindName(errand.kind);
    switch (errand.kind) {
    case Errand::Kind::Harvest:
        text += " plot " + std::to_string(errand.plot);
        break;
    case Errand::Kind::Look:
        text += std::string(" at the ") + StationName(errand.station);
        break;
    case Errand::Kind::Buy:
        text += " " + errand.offer;
        break;
    case Errand::Kind::Tap:
        text += " " + errand.button;
        break;
    default:
        break;
    }
    return text;
}

// Negative times stand for something that has not happened, which is how the summary's "first ..."
// figures come to read "never".
std::string Seconds(double t) {
    if (t < 0.0) {
        return "never";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f s", t);
    return text;
}

} // namespace

AutoplayDriver::AutoplayDriver(AutoplayOptions options) : m_Options(std::move(options)) {}

AutoplayDriver::~AutoplayDriver() = default;

// Read afresh on each call, since the view can be several frames old. With no hook or no leader
// object it falls back to the position last seen, so callers get a usable point either way.
glm::vec3 AutoplayDriver::Leader() {
    GameObject* leader = GameScenarioHooks().leader ? GameScenarioHooks().leader(GetEngine()) : nullptr;
    return leader != nullptr ? leader->GetTransform().Position() : m_View.leader;
}

// Turns a direction in the world into a joystick position; height is ignored, and speed is the
// stick's deflection, held within 0 to 1. The stick keeps its position until the next Push or
// HoldStill.
void AutoplayDriver::Push(glm::vec3 direction, float speed) {
    const glm::vec2 flat(direction.x, direction.z);
    if (glm::length(flat) < 1.0e-4f) {
        HoldStill();
        return;
    }
    // The joystick steers relative to the camera's yaw.
    const float worldYaw = std::atan2(flat.x, flat.y);
    // With the camera at 90 degrees and a push along +x, the world yaw is also 90 degrees, the
    // difference is 0 and the stick points to (0, 1).
    const float cameraYaw =
        GameScenarioHooks().cameraYaw ? glm::radians(GameScenarioHooks().cameraYaw(GetEngine())) : 0.0f;
    const float a = worldYaw - cameraYaw;
    m_Session->Input().joystick = glm::vec2(std::sin(a), std::cos(a)) * std::clamp(speed, 0.0f, 1.0f);
}

void AutoplayDriver::HoldStill() {
    m_Session->Input().joystick = glm::vec2(0.0f);
}

// Does nothing when the object is absent or hidden, or when no press hook is set. Callers get no
// word of that, so they must judge success by what the game shows afterwards.
void AutoplayDriver::Press(const std::string& path) {
    GameObject* object = m_Paths.Find(GetEngine().GetScene(), path);
    if (object != nullptr && object->ActiveInHierarchy() && GameScenarioHooks().press) {
        GameScenarioHooks().press(GetEngine(), *object);
    }
}

// Phases split an errand into steps, and the start time lets each step wait or time out by itself.
// Starting the same phase again restarts its clock.
void AutoplayDriver::StartPhase(int phase) {
    m_Phase = phase;
    m_PhaseStart = m_Time;
}

// One frame's worth of walking, to be called every frame until it returns true on arrival. In
// order it checks for arrival, finishes a sidestep under way, tests for being stuck, refreshes the
// map, and then steers straight or along a path.
bool AutoplayDriver::MoveTo(glm::vec3 target, float within, float speed) {
    const glm::vec3 leader = Leader();
    const glm::vec3 offset(target.x - leader.x, 0.0f, target.z - leader.z);
    if (glm::length(offset) <= within) {
        HoldStill();
        // Restarting the check here keeps time spent standing at the target from counting as being
        // stuck on the next walk.
        m_CheckTime = m_Time;
        m_CheckPosition = leader;
        return true;
    }
    // A sidestep runs its full time without steering; aiming at the target again at once would
    // push back into the same obstacle.
    if (m_Time < m_UnstickUntil) {
        Push(m_UnstickDirection, 1.0f);
        return false;
    }
    if (m_Time - m_CheckTime >= STUCK_INTERVAL) {
        const float moved =
            glm::distance(glm::vec2(leader.x, leader.z), glm::vec2(m_CheckPosition.x, m_CheckPosition.z));
        m_CheckTime = m_Time;
        m_CheckPosition = leader;
        // The limit scales with the pace: 0.4 * 1.5 = 0.6 units at full speed, 0.36 at the
        // harvest's 0.6. The floor of 0.3 keeps a very slow walk from having a limit near zero.
        if (moved < STUCK_DISTANCE * static_cast<float>(STUCK_INTERVAL) * std::max(speed, 0.3f)) {
            // Against something the map does not know, or in a corner: back off sideways, mark the spot
            // solid for a while, and find another way.
            ++m_Stuck;
            char text[160];
            std::snprintf(text, sizeof text,
                          "autoplay %.2f s: stuck at (%.1f, %.1f) on the way to (%.1f, %.1f)", m_Time,
                          leader.x, leader.z, target.x, target.z);
            LogDebug(text);
            const glm::vec3 heading = glm::normalize(offset);
            // Odd counts turn to one side and even counts to the other, so a second attempt tries
            // the opposite way. Subtracting half the heading in the next step adds some backward
            // movement.
            const glm::vec3 side = (m_Stuck % 2 == 1) ? glm::vec3(-heading.z, 0.0f, heading.x)
                                                      : glm::vec3(heading.z, 0.0f, -heading.x);
            m_UnstickDirection = side - heading * 0.5f;
            m_UnstickUntil = m_Time + UNSTICK_SECONDS;
            m_Navigator.Block(leader + heading * 0.9f, 0.7f, m_Time + 30.0);
            m_Navigator.ClearPath();
            // A time this far back makes the map count as out of date, so it is drawn again on the
            // first steering frame after the sidestep.
            m_SurveyedAt = -1.0e9;
            Push(m_UnstickDirection, 1.0f);
            return false;
        }
    }
    // What is solid changes: buildings come into view, the gate opens, a scene loads.
    if (m_Time - m_SurveyedAt > SURVEY_EVERY || m_Time < m_SurveyedAt) {
        m_Navigator.Forget(m_Time);
        const GateController* gate = GateController::m_Instance.Get();
        m_Navigator.Survey(GetEngine().GetScene(), GetEngine().Content(),
                           gate != nullptr ? gate->m_GateCollider.Get() : nullptr);
        m_SurveyedAt = m_Time;
    }
    glm::vec3 aim = target;
    // A direct walk over open ground; a path round whatever stands in the way.
    if (!m_Navigator.LineClear(leader, target) || m_Navigator.HasPath()) {
        // A path is replaced when there is none, when its goal lies more than 1 unit from the
        // target, as with a moving enemy, or when it is over 6 s old.
        const bool stale = !m_Navigator.HasPath() || glm::distance(m_Navigator.Goal(), target) > 1.0f ||
                           m_Time - m_PlannedAt > 6.0;
        // At least half a second passes between plans, so a target without a path does not cost a
        // search every frame.
        if (stale && m_Time - m_PlannedAt > 0.5) {
            m_Navigator.Plan(leader, target);
            m_PlannedAt = m_Time;
        }
        if (m_Navigator.HasPath()) {
            aim = m_Navigator.Steer(leader);
            // As soon as the straight line is open the path is dropped, which cuts off its
            // remaining detours.
            if (m_Navigator.LineClear(leader, target)) {
                m_Navigator.ClearPath();
                aim = target;
            }
        }
    }
    // If planning found no path, aim is still the target itself: the leader pushes straight at it
    // and the stuck check takes over from there.
    Push(aim - leader, speed);
    return false;
}

// Refreshes the view. The win and loss counts are the driver's own tally from the end screens, so
// they are added after the look, and the battle log is fed the state from that same look.
void AutoplayDriver::Observe() {
    m_Eyes.Look(GetEngine(), m_Time, m_View);
    m_View.battlesWon = m_Won;
    m_View.battlesLost = m_Lost;
    m_Battles.Watch(m_Time, m_View.state, m_View.battle);
}

// Returns true while one of the three panels is up, and Tick then does nothing else that frame.
// The end screens are tested before the start panel, so they win if both are active.
bool AutoplayDriver::HandleScreens() {
    const Scene& scene = GetEngine().GetScene();
    auto shown = [&](const char* path) {
        const GameObject* o = m_Paths.Find(scene, path);
        return o != nullptr && o->ActiveInHierarchy();
    };
    std::string screen;
    if (shown(WON_PANEL)) {
        screen = WON_PANEL;
    } else if (shown(LOST_PANEL)) {
        screen = LOST_PANEL;
    } else if (shown(START_PANEL)) {
        screen = START_PANEL;
    }
    if (screen.empty()) {
        m_Screen.clear();
        return false;
    }
    HoldStill();
    // A panel seen for the first time only starts the clock; the tap follows once the same panel
    // has stayed up for TAP_DELAY.
    if (screen != m_Screen) {
        m_Screen = screen;
        m_ScreenSince = m_Time;
        return true;
    }
    if (m_Time - m_ScreenSince < TAP_DELAY) {
        return true;
    }
    if (screen == WON_PANEL || screen == LOST_PANEL) {
        const bool won = screen == WON_PANEL;
        // The result is recorded before the button is pressed, while the battle it belongs to is
        // still the latest one; the log line then reads that last record.
        m_Battles.Result(won);
        if (!m_Battles.Records().empty()) {
            const BattleRecord& r = m_Battles.Records().back();
            char text[160];
            std::snprintf(text, sizeof text, "autoplay %.0f s: battle %d %s after %.0f s", m_Time, r.number,
                          won ? "won" : "lost", r.length);
            LogDebug(text);
        }
    }
    if (screen == WON_PANEL) {
        ++m_Won;
        Press(WON_HOME);
    } else if (screen == LOST_PANEL) {
        ++m_Lost;
        Press(LOST_HOME);
    } else {
        Press(START_PANEL);
    }
    m_Screen.clear();
    return true;
}

// Keeps the leader at striking distance from the nearest living enemy. It runs every battle frame
// and picks the enemy anew each time, so the target changes as enemies fall or come closer.
void AutoplayDriver::Fight() {
    const glm::vec3 leader = Leader();
    const EnemyBase* nearest = nullptr;
    float nearestDistance = 0.0f;
    GetEngine().GetScene().FindObjectsOfType(m_Enemies);
    for (const EnemyBase* enemy : m_Enemies) {
        if (enemy->IsDied()) {
            continue;
        }
        const float d = glm::distance(enemy->GetTransform().Position(), leader);
        if (nearest == nullptr || d < nearestDistance) {
            nearest = enemy;
            nearestDistance = d;
        }
    }
    // With no enemy left standing the leader goes to a point 8 units beyond the gate along +z.
    // Without a gate the rally point is where the leader stands, so MoveTo arrives at once and
    // holds still.
    glm::vec3 rally = leader;
    if (const GateController* gate = GateController::m_Instance.Get()) {
        const glm::vec3 g = gate->GetTransform().Position();
        rally = glm::vec3(g.x, 0.0f, g.z + 8.0f);
    }
    if (m_Frame % 600 == 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "autoplay %.0f s: fighting at (%.1f, %.1f), %d enemies, nearest at (%.1f, %.1f)",
                      m_Time, leader.x, leader.z, static_cast<int>(m_Enemies.size()),
                      nearest != nullptr ? nearest->GetTransform().Position().x : 0.0f,
                      nearest != nullptr ? nearest->GetTransform().Position().z : 0.0f);
        LogDebug(text);
    }
    if (nearest == nullptr) {
        MoveTo(rally, 2.0f);
        return;
    }
    const glm::vec3 e = nearest->GetTransform().Position();
    // The band between 1.0 and 2.5 units is where the leader stands: at 3 units it walks in, at 2
    // it holds, at 0.8 it steps back. The gap between the limits keeps it from jittering back and
    // forth.
    if (nearestDistance > STAND_OFF + 0.5f) {
        MoveTo(e, STAND_OFF);
    } else if (nearestDistance < STAND_OFF - 1.0f) {
        // Too close to its blows: step back towards the towers.
        Push(leader - e, 0.7f);
    } else {
        HoldStill();
        // Holding still on purpose must not look like being stuck when the enemy moves and the
        // walk resumes.
        m_CheckTime = m_Time;
        m_CheckPosition = leader;
    }
}

// Finishes the current errand, if there is one, and clears the walking state for the next. Carry's
// reference to the errand points into m_Errand and is dead after this call, so callers must return
// without touching it.
void AutoplayDriver::EndErrand(bool done) {
    HoldStill();
    if (m_Errand) {
        // Copied before the reset, because the log line and the policy still need the errand
        // afterwards.
        const Errand errand = *m_Errand;
        m_Errand.reset();
        char when[32];
        std::snprintf(when, sizeof when, "%.2f", m_Time);
        LogDebug(std::string("autoplay ") + when + " s: " + Describe(errand) +
                 (done ? " done" : " given up") + " after " + Seconds(m_Time - m_ErrandStart));
        // The policy is told with a fresh view, so it judges the outcome by the game as it is now
        // and not by a look from some frames ago.
        Observe();
        m_Policy->Ended(errand, done, m_View);
    }
    m_Navigator.ClearPath();
    m_Stuck = 0;
    // A time before the start of the run, so no sidestep carries over into the next errand.
    m_UnstickUntil = -1.0;
}

// Asks the policy for an errand and starts it in the same frame. If Carry ends it at once, the
// loop looks again and asks for another; after four such errands the next frame goes on.
void AutoplayDriver::Decide() {
    // A policy that keeps giving errands which end at once must not spin: a few tries per frame.
    for (int tries = 0; tries < 4 && !m_Errand; ++tries) {
        Observe();
        Errand errand = m_Policy->Next(m_View);
        m_Errand = errand;
        m_ErrandStart = m_Time;
        // A Wait of 5 s gets min(1e9, 5) = 5 s, while a Harvest gets min(150, 1e9) = 150 s.
        m_Deadline = m_Time + std::min(Timeout(errand.kind),
                                       errand.kind == Errand::Kind::Wait ? errand.seconds : 1.0e9);
        StartPhase(0);
        m_Stuck = 0;
        m_CheckTime = m_Time;
        m_CheckPosition = Leader();
        // The plot count and price at the start are what BuyPlot later compares with to see a
        // purchase or a payment.
        m_StartPlots = PlayerData::m_Player ? PlayerData::m_Player->m_FarmSize : 0;
        m_LastPrice = m_View.plotPrice;
        m_PriceSince = m_Time;
        m_SawBattle = false;
        Carry();
    }
}

// Does one frame of the current errand. Phase 0 is the walk there, phase 1 the time spent at the
// place, and phase 2, used when buying at a station, the moment after the press.
void AutoplayDriver::Carry() {
    if (!m_Errand) {
        return;
    }
    const Errand& errand = *m_Errand;
    if (m_Time >= m_Deadline) {
        // Running out of time is how a Wait succeeds; for any other kind it means the errand
        // failed.
        EndErrand(errand.kind == Errand::Kind::Wait);
        return;
    }
    if (m_Stuck >= STUCK_GIVE_UP) {
        EndErrand(false);
        return;
    }
    const View& view = m_View;
    // Shared by Look and Buy: walk into the station's zone, wait for the panel, read its buttons
    // and, when buying, press one. The zone is looked up every frame, and the errand fails if it
    // cannot be found.
    auto atStation = [&](bool buy) {
        glm::vec3 zone(0.0f);
        if (!AutoplayEyes::StationZone(GetEngine(), errand.station, zone)) {
            EndErrand(false);
            return;
        }
        if (m_Phase == 0) {
            if (MoveTo(zone, 0.5f)) {
                StartPhase(1);
            }
            return;
        }
        HoldStill();
        if (InPhase() < 0.4) {
            return; // the panel opens as the leader steps in
        }
        const std::vector<ShownButton> buttons = m_Eyes.ReadPanels(GetEngine());
        if (!buy || m_Phase == 2) {
            // A Look succeeds if the panel showed any button. A Buy arrives here in phase 2, 0.4 s
            // after its press, and counts as done whatever the panel shows by then.
            EndErrand(!buttons.empty() || m_Phase == 2);
            return;
        }
        const ShownButton* wanted = nullptr;
        const ShownButton* refill = nullptr;
        for (const ShownButton& b : buttons) {
            if (b.offer.name == errand.offer) {
                wanted = &b;
            }
            if (b.offer.name == "refill") {
                refill = &b;
            }
        }
        // A grey button is not pressed. If the wanted offer is there but grey, the errand fails at
        // once without trying the refill.
        if (wanted != nullptr && !wanted->grey) {
            Press(wanted->path);
            StartPhase(2);
        } else if (wanted == nullptr && refill != nullptr && !refill->grey) {
            // The barracks show the refill until the army is whole; the upgrades come after it.
            Press(refill->path);
            m_Events.emplace_back("refill");
            // Starting phase 1 again gives the panel another 0.4 s, after which it is read anew
            // and the wanted offer may have appeared. The errand's deadline bounds how long this
            // can repeat.
            StartPhase(1);
        } else {
            EndErrand(false);
        }
    };

    switch (errand.kind) {
    case Errand::Kind::Wait:
        HoldStill();
        return;
    case Errand::Kind::WalkTo:
        if (MoveTo(errand.point, errand.within)) {
            EndErrand(true);
        }
        return;
    case Errand::Kind::Tap: {
        const GameObject* button = m_Paths.Find(GetEngine().GetScene(), errand.button);
        const bool shown = button != nullptr && button->ActiveInHierarchy();
        if (shown) {
            Press(errand.button);
        }
        // A Tap lasts a single frame: it is done if the button was visible and failed if not, with
        // no waiting for it to appear.
        EndErrand(shown);
        return;
    }
    case Errand::Kind::BuyPlot: {
        const int plots = PlayerData::m_Player ? PlayerData::m_Player->m_FarmSize : 0;
        // The purchase is recognised by the player's plot count going up, and this is tested first
        // because the sale spot may change or vanish once the plot is bought.
        if (plots > m_StartPlots) {
            EndErrand(true);
            return;
        }
        if (!view.plotForSale.shown) {
            EndErrand(false);
            return;
        }
        if (m_Phase == 0) {
            if (MoveTo(view.plotForSale.position, 0.5f)) {
                StartPhase(1);
                // Taken again on arrival, so the time spent walking does not count towards the 3 s
                // without a payment.
                m_LastPrice = view.plotPrice;
                m_PriceSince = m_Time;
            }
            return;
        }
        HoldStill();
        // Each change of the price is taken as a sign of payment and restarts the 3 s. The price
        // comes from the view, which is refreshed every few frames, so it stands still briefly
        // even while coins flow.
        if (view.plotPrice != m_LastPrice) {
            m_LastPrice = view.plotPrice;
            m_PriceSince = m_Time;
        } else if (m_Time - m_PriceSince > 3.0) {
            // Nothing paid for a while: out of coins, or not standing in the zone after all.
            EndErrand(false);
        }
        return;
    }
    case Errand::Kind::Harvest: {
        const PlotView* plot = nullptr;
        for (const PlotView& p : view.ownedPlots) {
            if (p.number == errand.plot) {
                plot = &p;
            }
        }
        if (plot == nullptr || plot->ripe.empty()) {
            // An owned plot with nothing ripe left is a finished harvest; a plot missing from the
            // view is a failed one.
            EndErrand(plot != nullptr);
            return;
        }
        const glm::vec3 leader = Leader();
        // The nearest ripe crop is chosen anew each frame, so the walk moves on to the next one as
        // cut crops drop out of the view.
        glm::vec3 best = plot->ripe.front();
        for (const glm::vec3& crop : plot->ripe) {
            if (glm::distance(crop, leader) < glm::distance(best, leader)) {
                best = crop;
            }
        }
        // A steady walk, so every scythe gets its strokes in as the file passes the crops.
        MoveTo(best, 0.3f, 0.6f);
        return;
    }
    case Errand::Kind::HandIn:
        if (!view.exchange.shown) {
            EndErrand(false);
            return;
        }
        if (m_Phase == 0) {
            // An empty bag ends the errand as done even before the exchange is reached. After
            // arrival the bag must be empty and half a second must have passed, and 8 s is the
            // limit.
            if (view.material == 0) {
                EndErrand(true);
            } else if (MoveTo(view.exchange.position, 0.6f)) {
                StartPhase(1);
            }
            return;
        }
        HoldStill();
        if (view.material == 0 && InPhase() > 0.5) {
            EndErrand(true);
        } else if (InPhase() > 8.0) {
            EndErrand(false);
        }
        return;
    case Errand::Kind::CollectProduce:
        if (!view.produce.shown) {
            // Produce that disappears after the errand's first frame counts as collected. Only
            // when it is already missing in the frame the errand was given, with m_Time equal to
            // m_ErrandStart, has the errand failed.
            EndErrand(m_Phase > 0 || m_Time > m_ErrandStart);
            return;
        }
        if (m_Phase == 0) {
            if (MoveTo(view.produce.position, 0.4f)) {
                StartPhase(1);
            }
            return;
        }
        HoldStill();
        if (InPhase() > 3.0) {
            EndErrand(false);
        }
        return;
    case Errand::Kind::Look:
        atStation(false);
        return;
    case Errand::Kind::Buy:
        atStation(true);
        return;
    case Errand::Kind::Battle:
        // Tick sets this flag while the game is away from gathering and calls Carry only when
        // gathering, so finding it set here means the battle is over.
        if (m_SawBattle) {
            EndErrand(true); // home again
            return;
        }
        // The gate has to be in view only for the walk up to it; once the leader has arrived, the
        // errand goes on without it.
        if (!view.gate.shown && m_Phase == 0) {
            EndErrand(false);
            return;
        }
        if (m_Phase == 0) {
            if (MoveTo(view.gate.position, 0.8f)) {
                StartPhase(1);
            }
            return;
        }
        // Through the open gate and out onto the field: leaving the trigger there begins the battle.
        if (const GateController* gate = GateController::m_Instance.Get()) {
            const glm::vec3 g = gate->GetTransform().Position();
            // The arrival result is not used: this phase ends when the game's state changes and
            // Tick takes over, or after 10 s without that happening.
            MoveTo(glm::vec3(g.x, 0.0f, g.z + 6.0f), 0.5f);
        }
        if (InPhase() > 10.0) {
            EndErrand(false);
        }
        return;
    }
}

// The order matters: a fresh look first, then any panel, which blocks the rest, then the battle,
// and errands only while gathering. Frame 0 looks too, so the view is filled before the first
// decision.
void AutoplayDriver::Tick() {
    if (m_Frame % LOOK_EVERY == 0) {
        Observe();
    }
    if (HandleScreens()) {
        return;
    }
    if (m_View.state != GameState::Gathering) {
        // The battle is the driver's own: whatever errand was on, it waits until home again.
        if (m_Errand && m_Errand->kind == Errand::Kind::Battle) {
            m_SawBattle = true;
            // The errand's 120 s cover only the walk to the gate. Moving the deadline an hour
            // ahead on every battle frame keeps a long fight from running into it.
            m_Deadline = m_Time + 3600.0;
        } else if (m_Errand) {
            // Errands other than Battle are given up as soon as the game leaves gathering, and the
            // policy is asked again once home.
            EndErrand(false);
        }
        if (m_View.state == GameState::Battle) {
            Fight();
        } else {
            HoldStill();
        }
        return;
    }
    if (!m_Errand) {
        Decide();
    } else {
        Carry();
    }
}

// Reads the economy's present figures and adds to the running totals by comparing with the
// previous call. It therefore changes state and must be called once per frame: with frames left
// out, gains and losses in between would cancel out.
EconomySnapshot AutoplayDriver::Snapshot() {
    EconomySnapshot s;
    if (PlayerData::m_Player) {
        const Player& p = *PlayerData::m_Player;
        s.coins = p.m_CoinCount;
        s.material = p.m_ResourcesCount;
        s.plots = p.m_FarmSize;
        s.farmLevel = p.m_FarmLvl;
        s.armySizeLevel = p.m_SnakeSizeLvl;
        s.damageLevel = p.m_SnakeStrengthLvl;
        s.mergeLevel = p.m_MergeLvl;
        s.productionLevel = p.m_MainBaseUpgradeLvl;
        s.capacityLevel = p.m_MainBaseCapacityLvl;
    }
    const GameManager* manager = GameManager::instance.Get();
    int tierLength = 5;
    if (manager != nullptr && !manager->m_FarmAreaController.empty()) {
        if (const FarmAreaController* first = manager->m_FarmAreaController.front().Get()) {
            // At least 1, because the farm level is divided by it. With the default of 5, farm
            // level 12 gives tier 2.
            tierLength = std::max(1, first->m_FarmVusualChangeLvlRequirement);
        }
    }
    s.farmTier = s.farmLevel / tierLength;
    if (const PlayerController* army = PlayerController::instance.Get()) {
        s.army = army->SnakeSize();
        s.armyMax = army->m_MaxSnakeSize;
    }
    const bool gathering = manager != nullptr && manager->m_CurrentGameState == GameState::Gathering;
    // A drop in material while gathering counts as handed in: from 30 to 22 adds 8. The manager
    // must be the same as last time, since a new scene brings a new one and its figures are not
    // comparable.
    if (gathering && manager == m_LastManager && s.material < m_LastMaterial) {
        m_HandedIn += m_LastMaterial - s.material;
    }
    // Material that came as the produce vanished from the base's porch came from the base; the rest of what
    // comes in is the crops'.
    int produce = 0;
    if (const MainBaseController* base = MainBaseController::instance.Get()) {
        if (const WoodPickupObject* pickup = base->m_CurrentWoodPickup.Get()) {
            produce = static_cast<int>(std::lround(pickup->GetCurrentWoodAmount()));
        }
    }
    if (manager == m_LastManager && s.material > m_LastMaterial) {
        // If the produce falls from 12 to 0 in the frame in which material rises by 12, the 12 go
        // to the base. A fall to 6 or more is not below half, and the gain would go to the crops.
        if (m_LastProduce > 0 && produce < m_LastProduce / 2) {
            m_FromBase += s.material - m_LastMaterial;
        } else {
            m_FromCrops += s.material - m_LastMaterial;
        }
    }
    m_LastProduce = produce;
    if (gathering && manager != nullptr) {
        int owned = 0;
        const int ripe = CountRipe(*manager, owned);
        // Only within one scene: a reload makes every crop anew.
        if (manager == m_LastManager && m_LastRipe >= 0 && ripe < m_LastRipe) {
            m_Harvested += m_LastRipe - ripe;
        }
        m_LastRipe = ripe;
    } else {
        m_LastRipe = -1;
    }
    // These are updated only after all the comparisons above, which need the previous frame's
    // values.
    m_LastManager = manager;
    m_LastMaterial = s.material;
    s.handedIn = m_HandedIn;
    s.fromBase = m_FromBase;
    s.fromCrops = m_FromCrops;
    s.harvested = m_Harvested;
    s.battle = m_View.battle;
    s.won = m_Won;
    s.lost = m_Lost;
    s.atHome = gathering;
    return s;
}

// Prints the closing report from the last logged snapshot and the log's own figures. Run sets
// m_Time to the full length of the run first, so the figures cover all of it.
void AutoplayDriver::WriteSummary(std::ostream& out, double wallSeconds) {
    const EconomySnapshot& s = m_Log->Last();
    char line[512];
    // The farm level is printed one higher than it is stored: a stored 4 reads as 5.
    std::snprintf(line, sizeof line,
                  "autoplay %s, seed %llu: %.0f s of game time in %.1f s of wall time\n"
                  "  at the end: %d coins, %d material, %d plots, farm level %d, army %d/%d, battles won %d, "
                  "lost %d\n"
                  "  material handed in %d, of it from the main base %d; crops cut %d\n",
                  m_Options.policy.c_str(), static_cast<unsigned long long>(m_Options.session.seed), m_Time,
                  wallSeconds, s.coins, s.material, s.plots, s.farmLevel + 1, s.army, s.armyMax, s.won,
                  s.lost, s.handedIn, s.fromBase, s.harvested);
    out << line;
    const EconomyFigures f = m_Log->Figures(m_Time);
    // Shares are fractions in the log and percentages here, so 0.25 prints as 25 %.
    std::snprintf(line, sizeof line,
                  "  crops brought %.0f %% of the material picked up (worst 20-minute stretch %.0f %%); "
                  "%d purchases, the longest wait for one %.0f s, the median %.0f s; at home (battles left "
                  "out) the longest %.0f s\n",
                  f.cropShare * 100.0, f.worstWindowCropShare * 100.0, f.purchases, f.longestGap, f.medianGap,
                  f.longestGapAtHome);
    out << line;
    out << "  first plot " << Seconds(m_Log->First("plot")) << ", first harvest "
        << Seconds(m_Log->First("harvest")) << ", first hand-in " << Seconds(m_Log->First("hand-in"))
        << ", first battle won " << Seconds(m_Log->First("won")) << ", first farm tier change "
        << Seconds(m_Log->First("farm-tier")) << "\n";
    out << "  " << m_Battles.Summary() << "\n";
}

// Runs the whole simulation and returns 0, or 1 with a message on err when the policy is unknown
// or the economy file cannot be written.
int AutoplayDriver::Run(std::ostream& out, std::ostream& err) {
    m_Policy = m_Options.makePolicy ? m_Options.makePolicy() : MakePolicy(m_Options.policy);
    if (!m_Policy) {
        err << "autoplay: no policy \"" << m_Options.policy << "\" (there are " << PolicyNames() << ")\n";
        return 1;
    }
    // Opened before the session is built, so a bad path ends the run at once and not after hours
    // of game time. Without a path the log is given a null stream.
    if (!m_Options.economyOut.empty()) {
        auto file = std::make_unique<std::ofstream>(m_Options.economyOut, std::ios::binary | std::ios::trunc);
        if (!*file) {
            err << "autoplay: cannot write " << m_Options.economyOut.string() << "\n";
            return 1;
        }
        m_File = std::move(file);
    }
    m_Log = std::make_unique<EconomyLog>(m_File.get());
    // A fixed start time unless the caller gives one, so that runs do not depend on the day they
    // are made.
    if (!m_Options.session.clockStart) {
        m_Options.session.clockStart = UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    }
    const auto wallStart = std::chrono::steady_clock::now();
    m_Session = std::make_unique<GameSession>(m_Options.session);
    m_Session->RequireStore();
    if (m_Options.beforeLaunch) {
        m_Options.beforeLaunch(m_Session->Settings());
    }
    m_Session->Boot();
    // Rounded, not cut off, so that 60 s at a sixtieth of a second gives 3600 frames even if the
    // division lands just below.
    const long frames = std::lround(m_Options.seconds / static_cast<double>(m_Options.frameTime));
    for (m_Frame = 0; m_Frame < frames; ++m_Frame) {
        // Computed from the frame number instead of summed up, so rounding errors do not build up
        // over a long run.
        m_Time = static_cast<double>(m_Frame) * m_Options.frameTime;
        // Tick comes before Frame, so the joystick and presses it sets act in the same frame.
        Tick();
        m_Session->Frame(m_Options.frameTime);
        const double after = static_cast<double>(m_Frame + 1) * m_Options.frameTime;
        // Bag counts and prices as the frame left them.
        const bool wholeSecond = std::floor(after) > std::floor(m_Time);
        m_Log->Record(after, wholeSecond, Snapshot(), m_Events);
        // Events belong to the frame that raised them; left in place they would be logged again
        // with the next one.
        m_Events.clear();
        if (m_Options.afterFrame) {
            m_Options.afterFrame();
        }
    }
    m_Time = static_cast<double>(frames) * m_Options.frameTime;
    m_Session->Quit();
    if (m_File) {
        m_File->flush();
        // Buffered writes may fail only when flushed, for instance on a full disk, so the stream
        // is tested after the flush. The summary is not printed in that case.
        if (!*m_File) {
            err << "autoplay: cannot write " << m_Options.economyOut.string() << "\n";
            return 1;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    WriteSummary(out, wall);
    return 0;
}

} // namespace tw::autoplay
