/*
 * Boots the shipped home scene without physics or animation and checks its HUD, camera and world
 * UI as the player meets them. The checks run against live objects, reached through the
 * controllers' shared instances or by scene path, so they cover the content files and the code
 * that reads them. Layout checks don't draw anything: they work out rectangles from the transform
 * chain on a fixed 540x960 screen, and the camera test projects world points onto that same screen
 * to compare the two. Each test starts from its own boot, two frames in, with the start overlay
 * still up.
 */
#include "PresentationFixture.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameUIController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "support/Checked.h"
#include "support/ShippedGame.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The rectangle an object is drawn in on a 540x960 screen, in design pixels.
tw::UiRect Placed(const tw::GameObject& object) {
    // The size must match the one the portrait test projects onto, or pills and world points could
    // not be compared.
    const tw::UiRect screen{{0.0f, 0.0f}, {540.0f, 960.0f}};
    const tw::Transform* parent = object.GetTransform().Parent();
    // Each parent is placed first, since a rectangle is relative to the one around it. The climb
    // ends at an object with no parent or directly under a Canvas, and that object is placed in
    // the whole screen. So for /HudCanvas/TopBar/Coins, TopBar is worked out before Coins.
    const tw::UiRect outer =
        parent != nullptr && parent->GetGameObject().GetComponent<tw::Canvas>() == nullptr
            ? Placed(parent->GetGameObject())
            : screen;
    const tw::RectTransform* rect = object.GetComponent<tw::RectTransform>();
    // An object without a RectTransform passes the outer rectangle on unchanged, so plain grouping
    // objects don't break the chain.
    return rect != nullptr ? rect->Place(outer) : outer;
}

class HomeHud : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::None);
        t.Step(2);
        // A fatal failure here keeps the test body from running, which is why the tests
        // dereference the instance without checking it again.
        ASSERT_TRUE(GameUIController::instance);
    }
};

TEST_F(HomeHud, EveryButtonCallsAHandlerOfItsTarget) {
    const std::vector<tw::UIButton*> buttons = All<tw::UIButton>();
    // On the HUD itself: settings, start, the two switches, done and the two go-home buttons.
    const auto onHud = std::count_if(buttons.begin(), buttons.end(), [](const tw::UIButton* b) {
        // The trailing slash limits the count to objects below the canvas; buttons elsewhere in
        // the scene are still checked in the loop.
        return b->GetGameObject().Path().starts_with("/HudCanvas/");
    });
    // The exact count keeps the loop from passing on too few buttons. A button added to or removed
    // from the HUD has to be counted here too.
    ASSERT_EQ(onHud, 7);
    for (const tw::UIButton* button : buttons) {
        const std::string where = button->GetGameObject().Path();
        ASSERT_TRUE(button->m_Target) << where;
        bool found = false;
        for (const auto& c : button->m_Target->Components()) {
            // A button names its handler as text, so a renamed method would only show up when
            // pressed. The name is looked up on every component of the target, and one match is
            // enough; components without type info are passed over.
            found = found || (c->GetTypeInfo() != nullptr && c->GetTypeInfo()->FindMethod(button->m_Method));
        }
        EXPECT_TRUE(found) << where << " calls " << button->m_Method;
    }
}

TEST_F(HomeHud, ButtonsAreGenerousTouchTargets) {
    for (const tw::UIButton* button : All<tw::UIButton>()) {
        const glm::vec2 size = Placed(button->GetGameObject()).Size();
        // The shorter side decides: a 200x60 button fails, because its smaller side is 60.
        EXPECT_GE(std::min(size.x, size.y), 64.0f) << button->GetGameObject().Path();
    }
}

TEST_F(HomeHud, NoTextUnderTwelvePixels) {
    std::vector<const tw::UIText*> texts;
    for (const tw::UIText* text : All<tw::UIText>()) {
        texts.push_back(text);
    }
    // Floating UI is made from templates and is not in the scene at boot, so the scene search
    // alone would miss its texts.
    for (const auto& entry :
         std::filesystem::directory_iterator(tw::test::ShippedContentDir() / "templates")) {
        const std::string name = entry.path().stem().string();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "UIBar" is kept, "BarUI" is skipped.
        if (name.rfind("UI", 0) != 0) {
            continue;
        }
        const tw::GameObject* root = t.Content().FindTemplate(name);
        ASSERT_NE(root, nullptr) << name;
        std::vector<tw::UIText*> found;
        root->GetComponentsInChildren(found, true);
        // A UI template may lack texts if it has an image; having neither is the failure.
        EXPECT_FALSE(found.empty() && root->GetComponentInChildren<tw::UIImage>(true) == nullptr) << name;
        texts.insert(texts.end(), found.begin(), found.end());
    }
    // Guards against a pass on an empty or nearly empty collection.
    ASSERT_GE(texts.size(), 20u);
    for (const tw::UIText* text : texts) {
        EXPECT_GE(text->m_FontSize, 12.0f) << text->GetGameObject().Path();
    }
}

TEST_F(HomeHud, ScreensCarryTheLabelsAndSwitchesTheHudNeeds) {
    GameUIController& ui = *GameUIController::instance;
    ASSERT_TRUE(ui.m_BattleWonPanel);
    // Labels are matched by object name at any depth of the panel, so they may be moved within it
    // but not renamed.
    for (const char* label : {"Title", "Text_Reward"}) {
        bool found = false;
        std::vector<tw::UIText*> texts;
        ui.m_BattleWonPanel->GetComponentsInChildren(texts, true);
        for (const tw::UIText* text : texts) {
            found = found || text->GetGameObject().Name() == label;
        }
        EXPECT_TRUE(found) << label;
    }
    for (const tw::Ref<tw::UIButton>& button : {ui.m_BtnSound, ui.m_BtnVibration}) {
        ASSERT_TRUE(button);
        // The two children are the switch's two looks; the new-game test below follows these same
        // names without a null check.
        EXPECT_NE(button->GetTransform().Find("On"), nullptr);
        EXPECT_NE(button->GetTransform().Find("Off"), nullptr);
    }
    // Both screens are inactive in a new game, so their buttons have to be found while hidden.
    for (const tw::GameObject* screen : {ui.m_BattleWonPanel.Get(), ui.m_GameOverPanel.Get()}) {
        ASSERT_NE(screen, nullptr);
        std::vector<tw::UIButton*> buttons;
        screen->GetComponentsInChildren(buttons, true);
        // Exactly one button, so going home is the only way off either screen; the check also
        // guards the index below.
        ASSERT_EQ(buttons.size(), 1u) << screen->Path();
        EXPECT_EQ(buttons[0]->m_Method, "OnClickGoToCastle");
    }
    // The canvas mode decides whether children are laid out on the screen or stand in the world,
    // so a swapped pair of parents would put indicators in the wrong space.
    EXPECT_TRUE(ui.m_IndicatorParent && ui.m_IndicatorParent->m_Mode == tw::CanvasMode::Screen);
    EXPECT_TRUE(ui.m_IndicatorWorldParent && ui.m_IndicatorWorldParent->m_Mode == tw::CanvasMode::World);
    EXPECT_TRUE(ui.m_WorldCanvas && ui.m_WorldCanvas->m_Mode == tw::CanvasMode::World);
    // Each template carries its kind, checked as the field is read; here, that each is set.
    for (const tw::GameObject* element :
         {ui.m_PFFarmTimerBar.Root(), ui.m_PFMainBaseMaterialCounter.Root(), ui.m_PFResourcesGainTxt.Root(),
          ui.m_PFGoldGainTxt.Root(), ui.m_PFGoldGainConversionTxt.Root(), ui.m_PFCharacterGain.Root(),
          ui.m_PFNumericHealth.Root(), ui.m_PFIndicator.Root(), ui.m_PFCharacterGainFull.Root()}) {
        EXPECT_NE(element, nullptr);
    }
}

TEST_F(HomeHud, ANewGameOpensOnTheStartOverlayWithEverythingOn) {
    GameUIController& ui = *GameUIController::instance;
    EXPECT_TRUE(ui.m_StartPanel->ActiveInHierarchy());
    EXPECT_EQ(ui.m_CoinsTxt->m_Text, std::to_string(PlayerController::instance->m_StartingCoins));
    EXPECT_EQ(ui.m_ResourceTxt->m_Text, "0");
    EXPECT_TRUE(ui.IsSoundOn());
    EXPECT_TRUE(GameProps::bUseVibration);
    // Both children are checked, because a switch showing On and Off together would pass a test of
    // On alone.
    EXPECT_TRUE(ui.m_BtnSound->GetTransform().Find("On")->GetGameObject().ActiveSelf());
    EXPECT_FALSE(ui.m_BtnSound->GetTransform().Find("Off")->GetGameObject().ActiveSelf());
    for (const tw::GameObject* hidden :
         {ui.m_PanelSettings.Get(), ui.m_BattleWonPanel.Get(), ui.m_GameOverPanel.Get(),
          ui.m_ProgressBar.Get(), ui.m_AnnouncementObj.Get()}) {
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(hidden->ActiveInHierarchy()) << hidden->Path();
    }
    // Pressing the button, not calling the handler, also exercises the target and method name
    // bound in the scene.
    ASSERT_TRUE(ui.m_StartPanel->GetComponent<tw::UIButton>()->Press());
    EXPECT_FALSE(ui.m_StartPanel->ActiveInHierarchy());
    EXPECT_TRUE(ui.m_IsGameStarted);
}

TEST_F(HomeHud, TheMainCameraCarriesTheRig) {
    tw::Camera* camera = tw::Camera::Main(t.GetScene());
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(CameraController::instance);
    // Addresses are compared: the rig has to sit on the very object that holds the main camera,
    // not merely on one like it.
    EXPECT_EQ(&CameraController::instance->GetGameObject(), &camera->GetGameObject());
    EXPECT_EQ(t.GetScene().FindObjectsOfType<tw::Camera>(true).size(), 1u);
    const CameraController& rig = *CameraController::instance;
    for (const CameraSettings* s : {&rig.m_GatheringCameraSettings, &rig.m_BattleCameraSettings}) {
        EXPECT_GT(s->m_CameraOffset.y, 0.0f);
        // Strict comparison on both axes, so that neither camera setting has an empty or inverted
        // range.
        EXPECT_LT(s->m_MinBounds.x, s->m_MaxBounds.x);
        EXPECT_LT(s->m_MinBounds.y, s->m_MaxBounds.y);
    }
}

// In portrait the leader stands low enough that what the army walks at shows below the HUD's top pills:
// the main base and its produce beside the gate while walking up the path to them, at the smallest army
// and at the largest zoom, the gate from the path, and in a battle the enemies coming in from the camp.
TEST_F(HomeHud, InPortraitWhatLiesAheadShowsBelowTheTopPills) {
    tw::Camera* camera = tw::Camera::Main(t.GetScene());
    ASSERT_NE(camera, nullptr);
    CameraController& rig = *CameraController::instance;
    GameManager& game = *GameManager::instance;
    ASSERT_EQ(game.m_CurrentGameState, GameState::Gathering);
    // The rig may not have set itself up after two frames, and its positions are asked for
    // directly below; the flag avoids a second Init.
    if (!rig.bInit) {
        rig.Init();
    }
    const tw::UiRect screen{{0.0f, 0.0f}, {540.0f, 960.0f}};
    // The pills along the top: the counters and the settings button, and under them the next battle's
    // pill while gathering or the battle's progress bar in a battle.
    std::vector<tw::UiRect> pills;
    for (const char* path :
         {"/HudCanvas/TopBar/Coins", "/HudCanvas/TopBar/Material", "/HudCanvas/TopBar/BtnSettings"}) {
        pills.push_back(Placed(Find(path)));
    }
    const tw::UiRect nextBattle = Placed(Find("/HudCanvas/NextBattle"));
    const tw::UiRect progress = Placed(Find("/HudCanvas/ProgressBar"));
    // Says whether a screen point is covered by a pill, edges included. The second row depends on
    // the phase, so a point under the progress bar counts as covered only in a battle.
    const auto underThePills = [&](glm::vec2 p, GameState phase) {
        const auto inside = [&](const tw::UiRect& r) {
            return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
        };
        return std::any_of(pills.begin(), pills.end(), inside) ||
               inside(phase == GameState::Gathering ? nextBattle : progress);
    };
    const auto at = [&](const char* path, glm::vec3 offset = glm::vec3(0.0f)) {
        return Find(path).GetTransform().Position() + offset;
    };
    // A point beside the main base where its produce lies, 1.5 above the base's origin; it moves
    // along if the base is moved.
    const glm::vec3 produce = at("/MainBase") + glm::vec3(-5.2f, 1.5f, -4.1f);
    struct Case {
        const char* what;
        GameState phase;
        glm::vec3 leader;
        int army;
        // World points that have to be visible from the camera position for this leader and army.
        std::vector<glm::vec3> ahead;
    };
    // The first two cases share a leader position and differ only in army size, 5 against 30, so
    // they compare the nearest and farthest zoom on the same view.
    const std::vector<Case> cases = {
        {"the base from the path",
         GameState::Gathering,
         {12.5f, 0.0f, 26.0f},
         5,
         {produce, at("/MainBase/Info")}},
        {"the base at the largest zoom",
         GameState::Gathering,
         {12.5f, 0.0f, 26.0f},
         30,
         {produce, at("/MainBase/Info")}},
        {"the produce, the army beside it",
         GameState::Gathering,
         {12.5f, 0.0f, 45.0f},
         30,
         {produce, at("/Gate/Info")}},
        {"the gate from the path", GameState::Gathering, {9.5f, 0.0f, 30.0f}, 15, {at("/Gate/Info")}},
        {"enemies coming at the gate",
         GameState::Battle,
         {9.5f, 0.0f, 60.0f},
         15,
         {{9.5f, 1.8f, 86.0f}, {3.0f, 1.8f, 84.0f}}},
        {"enemies leaving the camp", GameState::Battle, {0.0f, 0.0f, 92.0f}, 30, {{0.0f, 1.8f, 117.0f}}},
    };
    for (const Case& c : cases) {
        // DesiredPosition is given no phase, so the game state is set before it is called.
        game.m_CurrentGameState = c.phase;
        // The camera is put straight at its goal and no frame is stepped, so the result doesn't
        // depend on how it travels there.
        camera->GetTransform().SetPosition(rig.DesiredPosition(c.leader, c.army));
        const tw::CameraView view = camera->View();
        const auto leader = view.WorldToScreen(c.leader, screen.Size());
        ASSERT_TRUE(leader) << c.what;
        // The army stays in the lower part of the screen, its leader well clear of the bottom edge.
        EXPECT_GT(leader->y, 0.6f * screen.max.y) << c.what;
        EXPECT_LT(leader->y, 0.86f * screen.max.y) << c.what;
        for (const glm::vec3& point : c.ahead) {
            const auto p = view.WorldToScreen(point, screen.Size());
            ASSERT_TRUE(p) << c.what;
            EXPECT_FALSE(underThePills(*p, c.phase)) << c.what << ": " << point.x << "," << point.y << ","
                                                     << point.z << " at " << p->x << "," << p->y;
            EXPECT_GT(p->y, 0.0f) << c.what;
            // Ahead means higher on the screen, hence a smaller y than the leader's.
            EXPECT_LT(p->y, leader->y) << c.what;
            EXPECT_GT(p->x, 0.0f) << c.what;
            EXPECT_LT(p->x, screen.max.x) << c.what;
        }
    }
    // The last case leaves the game in battle, so the state the test began with is put back.
    game.m_CurrentGameState = GameState::Gathering;
}

} // namespace

namespace {

TEST_F(HomeHud, TheWorldUiSampleShowsEveryKindAroundTheLeader) {
    GameUIController::instance->ShowWorldUiSample();
    t.Step(3);
    const FloatingIndicator* sample = nullptr;
    for (const FloatingIndicator* arrow : All<FloatingIndicator>()) {
        // The sample's arrow is told apart by its target's name. An arrow may have no target, so
        // that is tested before the name is read.
        if (arrow->m_Target && arrow->m_Target->Name() == "WorldUiSampleAway") {
            sample = arrow;
        } else {
            EXPECT_FALSE(arrow->m_Image->IsEnabled()) << "a building's arrow waits for its first hit";
        }
    }
    ASSERT_NE(sample, nullptr);
    const FloatingIndicator& arrow = *sample;
    EXPECT_TRUE(arrow.m_Image->IsEnabled());
    EXPECT_GT(arrow.m_Image->m_Color.a, 0.5f);
    const glm::vec3 at = arrow.GetPosition();
    // The target lies off the screen to the right, so the arrow is held at the right edge, one
    // border width in.
    EXPECT_FLOAT_EQ(at.x, arrow.ScreenSize().x - arrow.m_BorderSize) << at.y;
    EXPECT_EQ(All<FloatingGainsText>().size(), 2u);
    const std::vector<FloatingFillableImageWorld*> bars = All<FloatingFillableImageWorld>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0]->m_Filler->m_FillAmount, 0.5f);
}

} // namespace

namespace {

TEST_F(HomeHud, EscapeClosesTheBarracksPanelAndTheSettingsFirst) {
    GameUIController& ui = *GameUIController::instance;
    ASSERT_TRUE(ui.m_BarracksUpgrade);
    const tw::GameObject& barracks =
        tw::test::Must(ui.m_BarracksUpgrade->m_UpgradesPanel, "the barracks panel");
    // The barracks panel is opened first and the settings over it, so the closing order below
    // can't be mistaken for the opening order.
    ui.ShowBarrackUpgrades(true);
    ui.OnClickBtnSettings();
    ASSERT_TRUE(barracks.ActiveInHierarchy());
    // One call closes one panel and returns true; the settings go first and the barracks panel
    // stays. Only the third call, with both closed, returns false.
    EXPECT_TRUE(ui.CloseOpenPanel());
    EXPECT_FALSE(ui.m_PanelSettings->ActiveInHierarchy());
    EXPECT_TRUE(barracks.ActiveInHierarchy());
    EXPECT_TRUE(ui.CloseOpenPanel());
    EXPECT_FALSE(barracks.ActiveInHierarchy());
    EXPECT_FALSE(ui.CloseOpenPanel()) << "nothing left to close";
}

} // namespace
