/*
 * Drives the HUD controller through a small JSON scene and checks what the player would see, hear
 * and feel. A typical test stores settings or a save record, calls Launch, calls the controller's
 * handlers directly or through a button, and then reads the scene's objects by path. The
 * controller shares its state with the settings store, the static player record, the GameManager's
 * current state, the audio mixer and the haptics log, and the tests look at those as well. Stored
 * values have to be written before Launch, because the controller takes them up while starting.
 */
#include "game/presentation/GameUIController.h"

#include "PresentationFixture.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "support/Checked.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The smallest HUD the controller runs on: its texts, screens, switches and layers, no layout.
constexpr const char* HUD_SCENE = R"({"objects": [
  {"name": "Game", "components": [{"type": "GameManager"}]},
  // No characters: the army is here because it loads the save record.
  {"name": "Army", "components": [{"type": "PlayerController"}]},
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 10, -10], "rotation": [45, 0, 0],
   "components": [{"type": "Camera"}]},
  {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
    {"name": "Start", "components": [{"type": "UIButton", "m_Target": "/UI", "m_Method": "OnClickStart"}]},
    {"name": "Coins", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Material", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Next", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Banner", "active": false, "children": [{"name": "Text", "components": [{"type": "UIText"}]}]},
    {"name": "Won", "active": false, "children": [{"name": "Card", "children": [
      {"name": "Title", "components": [{"type": "UIText"}]},
      {"name": "Text_Reward", "components": [{"type": "UIText"}]}]}]},
    {"name": "Lost", "active": false},
    {"name": "Progress", "active": false, "children": [
      {"name": "Fill", "components": [{"type": "UIImage", "m_Shape": "Fill", "m_FillAmount": 0}]},
      {"name": "Label", "components": [{"type": "UIText", "m_Text": "?"}]}]},
    {"name": "Joystick"},
    {"name": "Settings", "active": false, "children": [
      {"name": "Sound", "components": [{"type": "UIButton", "m_Target": "/UI", "m_Method": "OnClickSound"}],
       "children": [{"name": "On"}, {"name": "Off"}]},
      {"name": "Vibration",
       "components": [{"type": "UIButton", "m_Target": "/UI", "m_Method": "OnClickVibration"}],
       "children": [{"name": "On"}, {"name": "Off"}]}]}]},
  {"name": "Indicators", "components": [{"type": "Canvas"}]},
  {"name": "IndicatorsWorld", "components": [{"type": "Canvas", "m_Mode": "World"}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_PFNumericHealth": "Text", "m_PFFarmTimerBar": "Bar",
    "m_StartPanel": "/Screen/Start", "m_CoinsTxt": "/Screen/Coins", "m_ResourceTxt": "/Screen/Material",
    "m_AnnouncementTxt": "/Screen/Banner/Text", "m_GoForBattleTxt": "/Screen/Next",
    "m_AnnouncementObj": "/Screen/Banner", "m_GameOverPanel": "/Screen/Lost", "m_BattleWonPanel": "/Screen/Won",
    "m_IndicatorParent": "/Indicators", "m_IndicatorWorldParent": "/IndicatorsWorld",
    "m_ProgressBar": "/Screen/Progress", "m_ProgressBarFiller": "/Screen/Progress/Fill",
    "m_TxtProgressBar": "/Screen/Progress/Label", "m_Joystick": "/Screen/Joystick",
    "m_PanelSettings": "/Screen/Settings", "m_BtnSound": "/Screen/Settings/Sound",
    "m_BtnVibration": "/Screen/Settings/Vibration"}]}
]})";

// One template of each kind of element.
constexpr std::pair<const char*, const char*> ELEMENT_TEMPLATES[] = {
    {"Text", R"({"components": [{"type": "FloatingText"}, {"type": "RectTransform"}]})"},
    {"Bar", R"({"components": [{"type": "FloatingFillableImageWorld"}, {"type": "RectTransform"}]})"},
    {"ScreenBar", R"({"components": [{"type": "FloatingFillableImage"}, {"type": "RectTransform"}]})"},
    {"Gain",
     R"({"components": [{"type": "FloatingGainsText", "m_LifeTime": 5}, {"type": "RectTransform"}]})"},
    {"Arrow", R"({"components": [{"type": "FloatingIndicator"}, {"type": "RectTransform"}]})"}};

// SetUp does not boot the scene, since many tests first have to store a setting or a record for
// the HUD to find; each test calls Launch when it is ready.
class Hud : public ::testing::Test {
protected:
    // The scene and the templates name their components as strings, so the types have to be
    // registered before Launch loads them.
    void SetUp() override { presentation_test::RegisterTypes(); }

    // Boots the fixture and runs its first frame, where the HUD reads the settings.
    void Launch() {
        // The templates go in ahead of the scene, whose controller refers to "Text" and "Bar" by
        // name. The other kinds are fetched by the tests through Kind.
        for (const auto& [name, text] : ELEMENT_TEMPLATES) {
            t.Content().AddTemplateText(name, text, std::string(name) + ".json");
        }
        t.Content().AddSceneText(HUD_SCENE, "Hud.json");
        t.Start();
        t.Step(1);
        ASSERT_TRUE(GameUIController::instance);
    }
    GameUIController& Ui() { return *GameUIController::instance; }
    // Gives a typed handle to a template by name, for the kinds of element that the scene leaves
    // unset on the controller.
    template <class T> tw::Template<T> Kind(const char* name) {
        return tw::Template<T>(t.Content().FindTemplate(name));
    }
    tw::GameObject& Find(const char* path) { return tw::test::Must(t.GetScene().Find(path), path); }
    std::string Text(const char* path) {
        return tw::test::Must(Find(path).GetComponent<tw::UIText>(), path).m_Text;
    }
    // True only if the object and all its parents are active, so a child of a closed panel counts
    // as not shown.
    bool Shown(const char* path) { return Find(path).ActiveInHierarchy(); }
    bool ShownSelf(const char* path) { return Find(path).ActiveSelf(); }
    // Empty when the mixer has no such parameter. A comparison with 0.0f then fails, where a bare
    // float would have passed off the missing value as full volume.
    std::optional<float> Mixer() {
        float db = 0.0f;
        if (!t.audio.GetFloat("SFXVolume", db)) {
            return std::nullopt;
        }
        return db;
    }
    // "On" or "Off": which of the switch's children shows, or "both"/"neither".
    std::string Switch(const char* path) {
        // Reads each child's own flag, not its visibility on screen: the settings panel is closed
        // in most tests, and both children would then count as hidden and give "neither".
        const bool on = Find(path).GetTransform().Find("On")->GetGameObject().ActiveSelf();
        const bool off = Find(path).GetTransform().Find("Off")->GetGameObject().ActiveSelf();
        return on && off ? "both" : on ? "On" : off ? "Off" : "neither";
    }
    // Writes the state directly and triggers nothing, so a test has to call the matching update or
    // step a frame before the HUD can react.
    void SetState(GameState state) { GameManager::instance->m_CurrentGameState = state; }

    tw::test::TestEngine t;
};

TEST_F(Hud, FirstLaunchHasSoundAndVibrationOn) {
    Launch();
    EXPECT_TRUE(Ui().IsSoundOn());
    EXPECT_TRUE(GameProps::bUseVibration);
    // The mixer works in decibels: 0 leaves the sound at its full level, and -80 is what the
    // controller sets for silence.
    EXPECT_EQ(Mixer(), 0.0f);
    EXPECT_EQ(Switch("/Screen/Settings/Sound"), "On");
    EXPECT_EQ(Switch("/Screen/Settings/Vibration"), "On");
    // Reading the defaults stores nothing.
    EXPECT_FALSE(t.Settings().HasKey("SFX"));
    EXPECT_FALSE(t.Settings().HasKey("Vibration"));
    // Vibration being on at launch must not be felt; a pulse belongs to the player's own tap on
    // the switch.
    EXPECT_TRUE(t.haptics.pulses.empty());
}

struct StoredCase {
    // Empty means that the key is never written, as on a first launch, which is different from a
    // stored 0.
    std::optional<int> stored;
    bool on;
};

class StoredSettings : public Hud, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSettings, OnlyAStoredOneCountsAsOn) {
    const StoredCase& c = GetParam();
    // Both switches get the same stored value, so one case checks that they read it by the same
    // rule.
    if (c.stored) {
        t.Settings().SetInt("SFX", *c.stored);
        t.Settings().SetInt("Vibration", *c.stored);
    }
    Launch();
    EXPECT_EQ(Ui().IsSoundOn(), c.on);
    EXPECT_EQ(Mixer(), c.on ? 0.0f : -80.0f);
    EXPECT_EQ(Switch("/Screen/Settings/Sound"), c.on ? "On" : "Off");
    EXPECT_EQ(GameProps::bUseVibration, c.on);
    EXPECT_EQ(Switch("/Screen/Settings/Vibration"), c.on ? "On" : "Off");
}

// The values 2 and -1 tell a comparison with one apart from a simple non-zero check, which would
// count both as on. Only a missing key or a stored 1 reads as on.
INSTANTIATE_TEST_SUITE_P(Values, StoredSettings,
                         ::testing::Values(StoredCase{std::nullopt, true}, StoredCase{1, true},
                                           StoredCase{0, false}, StoredCase{2, false}, StoredCase{-1, false}),
                         [](const ::testing::TestParamInfo<StoredCase>& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // missing value is spelled "None" and -1 becomes "Minus1".
                             if (!param.param.stored) {
                                 return std::string("None");
                             }
                             const int v = *param.param.stored;
                             return (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v);
                         });

TEST_F(Hud, StoredSoundOffStartsMutedAndOneTapTurnsItOnAndStoresIt) {
    t.Settings().SetInt("SFX", 0);
    Launch();
    EXPECT_EQ(Mixer(), -80.0f);
    EXPECT_EQ(Switch("/Screen/Settings/Sound"), "Off");

    // The panel is opened first so that the button is active when it is pressed.
    Ui().OnClickBtnSettings();
    // Goes through the button's own target and method from the scene, so a wrong name in that
    // wiring fails here. The second tap below calls the handler directly.
    ASSERT_TRUE(Find("/Screen/Settings/Sound").GetComponent<tw::UIButton>()->Press());
    EXPECT_TRUE(Ui().IsSoundOn());
    EXPECT_EQ(Mixer(), 0.0f);
    EXPECT_EQ(Switch("/Screen/Settings/Sound"), "On");
    // The fallback of -1 is neither of the stored values, so a key that was never written cannot
    // pass for on or off.
    EXPECT_EQ(t.Settings().GetInt("SFX", -1), 1);

    Ui().OnClickSound();
    EXPECT_EQ(Mixer(), -80.0f);
    EXPECT_EQ(Switch("/Screen/Settings/Sound"), "Off");
    EXPECT_EQ(t.Settings().GetInt("SFX", -1), 0);
    // Sound is not haptics.
    EXPECT_TRUE(t.haptics.pulses.empty());
}

TEST_F(Hud, VibrationSwitchedOnGivesOneShortPulseAndOffGivesNone) {
    Launch();
    // Vibration is on by default, so the first call switches it off and the second one switches it
    // back on.
    Ui().OnClickVibration();
    EXPECT_FALSE(GameProps::bUseVibration);
    EXPECT_EQ(Switch("/Screen/Settings/Vibration"), "Off");
    EXPECT_EQ(t.Settings().GetInt("Vibration", -1), 0);
    EXPECT_TRUE(t.haptics.pulses.empty());

    Ui().OnClickVibration();
    EXPECT_TRUE(GameProps::bUseVibration);
    EXPECT_EQ(Switch("/Screen/Settings/Vibration"), "On");
    EXPECT_EQ(t.Settings().GetInt("Vibration", -1), 1);
    // The whole list is compared, so a second pulse or one of another length fails as well.
    EXPECT_EQ(t.haptics.pulses, std::vector<int>{200});
    // The mixer is the sound switch's alone.
    EXPECT_EQ(Mixer(), 0.0f);
}

TEST_F(Hud, SettingsPanelOpensAndClosesOnTheSameButton) {
    Launch();
    EXPECT_FALSE(Shown("/Screen/Settings"));
    Ui().OnClickBtnSettings();
    EXPECT_TRUE(Shown("/Screen/Settings"));
    Ui().OnClickBtnSettings();
    EXPECT_FALSE(Shown("/Screen/Settings"));
}

TEST_F(Hud, EscapeClosesTheOpenPanelAndOtherwiseDoesNothing) {
    Launch();
    const auto escape = [&] { t.TapKey(tw::Key::Escape); };
    escape();
    EXPECT_FALSE(Shown("/Screen/Settings")) << "Escape opens nothing";
    EXPECT_TRUE(Shown("/Screen/Start")) << "nor does it dismiss the start overlay";
    Ui().OnClickBtnSettings();
    escape();
    EXPECT_FALSE(Shown("/Screen/Settings"));
    // Held down, it is one press: the panel opened again stays open.
    Ui().OnClickBtnSettings();
    // From here the key goes down and is never released, unlike the tap in the lambda. The first
    // step closes the panel because of that press.
    t.input.BeginFrame();
    t.input.SetKey(tw::Key::Escape, true);
    t.Step(1);
    Ui().OnClickBtnSettings();
    // A new input frame turns the press into a hold: the key is still down but no longer newly
    // pressed. A controller that asked only whether the key is down would close the panel again in
    // one of these three frames.
    t.input.BeginFrame();
    t.Step(3);
    EXPECT_TRUE(Shown("/Screen/Settings"));
}

TEST_F(Hud, StartOverlayGoesAtTheFirstTapAndASecondTapChangesNothing) {
    Launch();
    EXPECT_TRUE(Shown("/Screen/Start"));
    EXPECT_FALSE(Ui().m_IsGameStarted);
    tw::UIButton& start = *Find("/Screen/Start").GetComponent<tw::UIButton>();
    ASSERT_TRUE(start.Press());
    EXPECT_FALSE(Shown("/Screen/Start"));
    EXPECT_TRUE(Ui().m_IsGameStarted);
    // The list holds every sound played so far, so this also shows that nothing sounded during the
    // launch.
    EXPECT_EQ(t.audio.PlayedSounds(), std::vector<std::string>{"click"});

    // Called directly, because the button is hidden by now. The handler has to notice that the
    // game has started and return before it plays another click.
    Ui().OnClickStart();
    t.Step(1);
    EXPECT_FALSE(Shown("/Screen/Start"));
    EXPECT_TRUE(Ui().m_IsGameStarted);
    EXPECT_EQ(t.audio.PlayedSounds().size(), 1u);
}

TEST_F(Hud, CountersShowTheRecordInPlainDecimals) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, presentation_test::RecordText(12500, 7));
    Launch();
    EXPECT_EQ(Text("/Screen/Coins"), "12500");
    EXPECT_EQ(Text("/Screen/Material"), "7");
    PlayerData::m_Player->m_CoinCount = 0;
    PlayerData::m_Player->m_ResourcesCount = 1234567;
    // Changing the record does not touch the labels; each update call redraws its own. After this
    // one the material label still shows the old 7, though the record already holds 1234567.
    Ui().UpdateCoinsCount();
    EXPECT_EQ(Text("/Screen/Coins"), "0");
    EXPECT_EQ(Text("/Screen/Material"), "7");
    Ui().UpdateResourcesCount();
    // A seven-digit number shows that there is no grouping, shortening or exponent.
    EXPECT_EQ(Text("/Screen/Material"), "1234567");
}

TEST_F(Hud, WonScreenNamesTheBattleAndPaysTheRewardOnce) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, presentation_test::RecordText(40, 0));
    Launch();
    Ui().ShowGameWon(1, 250);
    EXPECT_TRUE(Shown("/Screen/Won"));
    EXPECT_EQ(Text("/Screen/Won/Card/Title"), "Battle 1 Won!");
    EXPECT_EQ(Text("/Screen/Won/Card/Text_Reward"), "+250");
    // The 40 coins of the record plus the reward of 250.
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 290);
    EXPECT_EQ(Text("/Screen/Coins"), "290");
    // Every world-anchored element goes with its layer.
    EXPECT_FALSE(Shown("/Indicators"));
    EXPECT_FALSE(Shown("/IndicatorsWorld"));
    // The panel stays open for ten more frames, which would expose a reward that is paid by the
    // frame and not by the call.
    t.Step(10);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 290);
    EXPECT_EQ(Text("/Screen/Coins"), "290");
    // Paid and stored at once: a game that ends on the won screen keeps the reward.
    EXPECT_EQ(PlayerData::FromJson(t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY))->m_CoinCount,
              290);
    EXPECT_FALSE(Shown("/Screen/Lost"));
}

TEST_F(Hud, GameOverShowsItsScreenAndNothingElse) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, presentation_test::RecordText(40, 3));
    Launch();
    Ui().ShowGameOver();
    EXPECT_TRUE(Shown("/Screen/Lost"));
    EXPECT_FALSE(Shown("/Screen/Won"));
    // Unlike the won screen, this one leaves the indicator layer up, and it pays nothing.
    EXPECT_TRUE(Shown("/Indicators"));
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 40);
}

TEST_F(Hud, GoHomeReloadsTheSceneWithTheRewardSaved) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, presentation_test::RecordText(40, 0));
    Launch();
    Ui().ShowGameWon(1, 250);
    // Kept as a Ref and not as a plain pointer, because a Ref reads as empty once its object is
    // gone. That is how the check below can tell a rebuilt scene from one whose panels were merely
    // hidden.
    const tw::Ref<GameUIController> before = GameUIController::instance;
    Ui().OnClickGoToCastle();
    // Gives the reload its frames, so that the new scene's controller is in place before the
    // instance is read again.
    t.Step(2);
    EXPECT_EQ(PlayerData::FromJson(t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY))->m_CoinCount,
              290);
    ASSERT_TRUE(GameUIController::instance);
    EXPECT_FALSE(before);
    EXPECT_FALSE(Shown("/Screen/Won"));
    EXPECT_TRUE(Shown("/Screen/Start"));
    // The coins come from the stored record, since the label of the old scene went with it.
    EXPECT_EQ(Text("/Screen/Coins"), "290");
}

TEST_F(Hud, NextBattleLabelIsEmptyAndHiddenDuringABattle) {
    Launch();
    Ui().UpdateBattleText();
    // A fresh record has no battle behind it, so the next one is number 1.
    EXPECT_EQ(Text("/Screen/Next"), "1");
    EXPECT_TRUE(Shown("/Screen/Next"));
    SetState(GameState::Battle);
    Ui().UpdateBattleText();
    EXPECT_EQ(Text("/Screen/Next"), "");
    EXPECT_FALSE(Shown("/Screen/Next"));
    // Only the Battle state hides the label. BattleEnd brings back both the text and the object,
    // still with number 1, because no victory was recorded here.
    SetState(GameState::BattleEnd);
    Ui().UpdateBattleText();
    EXPECT_EQ(Text("/Screen/Next"), "1");
    EXPECT_TRUE(Shown("/Screen/Next"));
}

struct ProgressCase {
    // The counts are floats while the label shows whole numbers, so "3/10" must not come out with
    // decimals.
    float killed;
    float total;
    const char* text;
};

// Needs neither a scene nor the engine, because ProgressText is static and works from its two
// arguments alone.
class ProgressLabel : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLabel, ShowsWholeNumbers) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(GameUIController::ProgressText(c.killed, c.total), c.text);
}

INSTANTIATE_TEST_SUITE_P(Counts, ProgressLabel,
                         ::testing::Values(ProgressCase{0.0f, 0.0f, "0/0"}, ProgressCase{3.0f, 10.0f, "3/10"},
                                           ProgressCase{12.0f, 12.0f, "12/12"},
                                           ProgressCase{1000.0f, 2500.0f, "1000/2500"},
                                           ProgressCase{0.0f, 1.0f, "0/1"}),
                         [](const ::testing::TestParamInfo<ProgressCase>& param) {
                             // A slash is not allowed in a test name, so it is spelled out: "3/10"
                             // becomes "Reads3Of10". The prefix keeps the name from starting with
                             // a digit.
                             std::string name = "Reads";
                             for (const char* c = param.param.text; *c != '\0'; ++c) {
                                 name += *c == '/' ? std::string("Of") : std::string(1, *c);
                             }
                             return name;
                         });

TEST_F(Hud, ProgressBarBeforeTheFirstSpawnReadsZeroOfZeroAndEmpties) {
    Launch();
    tw::UIImage& fill = tw::test::Must(Find("/Screen/Progress/Fill").GetComponent<tw::UIImage>(), "fill");
    // The bar is filled by hand so that its way down to zero can be measured; from empty there
    // would be nothing to see.
    fill.m_FillAmount = 0.8f;
    SetState(GameState::Battle);
    Ui().StartProgressBarCounter();
    // The first pass runs at once, with the frame time of the frame it is in.
    EXPECT_TRUE(Shown("/Screen/Progress"));
    EXPECT_EQ(Text("/Screen/Progress/Label"), "0/0");
    float previous = fill.m_FillAmount;
    // Each pass covers speed x frame time of the remaining way. At speed 5 and 1/60 s that is
    // 1/12, which takes 0.8 to about 0.733.
    EXPECT_FLOAT_EQ(previous, 0.8f * (1.0f - 5.0f / 60.0f));
    // Each frame is measured against the previous value, not the starting one, since the bar slows
    // as it nears the goal: 0.733, then 0.55, then 0.4125.
    for (int frame = 0; frame < 5; ++frame) {
        t.Step(1, 0.05f);
        // A quarter of the way each frame: 0.05 s x speed 5.
        EXPECT_NEAR(fill.m_FillAmount, previous * 0.75f, 1e-6f) << "frame " << frame;
        previous = fill.m_FillAmount;
        EXPECT_EQ(Text("/Screen/Progress/Label"), "0/0");
    }
    // A long frame is clamped to the goal, never past it.
    t.Step(1, 0.3f);
    // Without the clamp, 0.3 s x 5 would cover one and a half times the remaining way and leave
    // the fill below zero.
    EXPECT_FLOAT_EQ(fill.m_FillAmount, 0.0f);
}

TEST_F(Hud, ProgressBarGoesWhenTheBattleEnds) {
    Launch();
    SetState(GameState::Battle);
    Ui().StartProgressBarCounter();
    t.Step(3);
    EXPECT_TRUE(Shown("/Screen/Progress"));
    SetState(GameState::BattleEnd);
    // Nobody tells the bar that the battle is over; its routine looks at the state itself and
    // needs one frame to see the change.
    t.Step(1);
    EXPECT_FALSE(Shown("/Screen/Progress"));
    // A hidden bar is not enough: the routine has to have ended too, or it would go on running
    // behind the scenes.
    EXPECT_FALSE(Ui().IsRoutineRunning<&GameUIController::IE_UpdateProgressBar>());
}

TEST_F(Hud, ProgressBarOutsideABattleHidesAtOnce) {
    Launch();
    // No battle has been set, so the first pass finds nothing to follow. It runs inside this call,
    // which is why the bar is already hidden and the routine over without a single step.
    Ui().StartProgressBarCounter();
    EXPECT_FALSE(Shown("/Screen/Progress"));
    EXPECT_FALSE(Ui().IsRoutineRunning<&GameUIController::IE_UpdateProgressBar>());
}

TEST_F(Hud, AnnouncementShowsForItsDuration) {
    Launch();
    Ui().DisplayAnnouncement("Battle 1 Started!", 2.0f);
    EXPECT_TRUE(Shown("/Screen/Banner"));
    EXPECT_EQ(Text("/Screen/Banner/Text"), "Battle 1 Started!");
    // 110 frames at 60 a second are 1.83 s, just short of the two seconds. The 12 frames further
    // down bring the total to 122, or 2.03 s, just past them.
    t.Step(110, 1.0f / 60.0f);
    EXPECT_TRUE(Shown("/Screen/Banner"));
    t.Step(12, 1.0f / 60.0f);
    EXPECT_FALSE(Shown("/Screen/Banner"));
    EXPECT_EQ(Text("/Screen/Banner/Text"), "");
}

TEST_F(Hud, ASecondAnnouncementReplacesTheTextButTheFirstOnesEndStillClears) {
    Launch();
    Ui().DisplayAnnouncement("First", 2.0f);
    t.Step(20, 0.05f); // 1 s
    // Starts a timer of its own and leaves the first one running, so the two ends fall at 2 s and
    // 3 s. The second text is therefore seen for only about one second of its two.
    Ui().DisplayAnnouncement("Second", 2.0f);
    EXPECT_EQ(Text("/Screen/Banner/Text"), "Second");
    t.Step(21, 0.05f); // 2.05 s: the first one is over
    EXPECT_FALSE(Shown("/Screen/Banner"));
    EXPECT_EQ(Text("/Screen/Banner/Text"), "");
    t.Step(20, 0.05f); // 3.05 s: the second one ends on an empty banner
    EXPECT_FALSE(Shown("/Screen/Banner"));
}

TEST_F(Hud, JoystickShowsAndHides) {
    Launch();
    Ui().ShowJoystick(false);
    EXPECT_FALSE(Shown("/Screen/Joystick"));
    Ui().ShowJoystick(true);
    EXPECT_TRUE(Shown("/Screen/Joystick"));
}

TEST_F(Hud, FactoriesPutEachElementUnderItsLayer) {
    Launch();
    // The template comes from the controller's own field, as set in the scene, and the new element
    // has to land on the screen canvas.
    FloatingUIBase* screen = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTransform().Parent(), &Find("/Indicators").GetTransform());
    // The world kind belongs under the canvas in World mode, which is the only difference between
    // the two layers that this test looks at.
    FloatingUIBase* world = Ui().CreateFillableImageWorld(Ui().m_PFFarmTimerBar);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetTransform().Parent(), &Find("/IndicatorsWorld").GetTransform());
    // These three kinds are not set on the controller, so their templates are fetched by name. The
    // list holds base pointers, which lets one loop check them all.
    for (FloatingUIBase* element : std::initializer_list<FloatingUIBase*>{
             Ui().CreateFillableImage(Kind<FloatingFillableImage>("ScreenBar")),
             Ui().CreateFloatingGainsText(Kind<FloatingGainsText>("Gain")),
             Ui().CreateFloatingIndicator(Kind<FloatingIndicator>("Arrow"))}) {
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetTransform().Parent(), &Find("/Indicators").GetTransform());
        // Each call has to build an object of its own; handing back the earlier text would still
        // pass the parent check.
        EXPECT_NE(&element->GetGameObject(), &screen->GetGameObject());
    }
    // A template the scene does not set gives nothing.
    EXPECT_EQ(Ui().CreateFloatingIndicator(Ui().m_PFIndicator), nullptr);
}

} // namespace
