/*
 * Carries wallet, wave and game-state values into labels, switches and panels, and places floating
 * elements on two layers. Awake publishes the instance, fetches the mixer and subscribes to wallet
 * changes, so both counters are redrawn whenever the wallet announces one; Start then reads the
 * saved switches and brings the widgets in line with them. The sound and vibration handlers change
 * a setting, show it and then store it, while announcements and the progress bar run as coroutines
 * across frames. Scene references are looked up and tested at each use, so a missing widget costs
 * just its own effect.
 */
#include "game/presentation/GameUIController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/WaveController.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/core/Shown.h"
#include "game/core/Vibration.h"
#include "game/core/Wallet.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "game/upgrades/MainBaseUpgrade.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/InputState.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string_view>

namespace {

// The screens nest their labels inside cards and ribbons; a label is found by its name at any depth.
tw::GameObject* FindDescendant(tw::GameObject& root, std::string_view name) {
    // Depth first, in child order: a child's whole subtree is searched before its next sibling. If
    // the first child holds a nested "Title" and the second child is itself named "Title", the
    // nested one is returned, so a name should be unique within its panel. The root's own name is
    // not compared.
    for (tw::Transform* child : root.GetTransform().Children()) {
        tw::GameObject& object = child->GetGameObject();
        if (object.Name() == name) {
            return &object;
        }
        if (tw::GameObject* found = FindDescendant(object, name)) {
            return found;
        }
    }
    return nullptr;
}

// Only the first object found by that name is considered: if it has no UIText, nothing is written
// and the search does not go on to another.
void SetDescendantText(tw::GameObject& root, std::string_view name, std::string text) {
    if (tw::GameObject* object = FindDescendant(root, name)) {
        if (tw::UIText* label = object->GetComponent<tw::UIText>()) {
            label->SetText(std::move(text));
        }
    }
}

// A switch shows its "On" child exactly when on, its "Off" child exactly when off.
void ShowSwitch(const tw::Ref<tw::UIButton>& button, bool on) {
    // The two children are looked up separately, so a button that has just one of them still shows
    // that one correctly.
    if (tw::UIButton* b = button.Get()) {
        if (tw::Transform* child = b->GetTransform().Find("On")) {
            child->GetGameObject().SetActive(on);
        }
        if (tw::Transform* child = b->GetTransform().Find("Off")) {
            child->GetGameObject().SetActive(!on);
        }
    }
}

// Without a wave controller the id is 0, which UpdateBattleText shows as battle 1.
int CurrentBattleId() {
    const WaveController* waves = WaveController::m_Instance.Get();
    return waves != nullptr ? waves->GetCurrentBattleId() : 0;
}

// Either the controller or its last battle can be missing; both cases give a reward of 0.
int LastBattleReward() {
    WaveController* waves = WaveController::m_Instance.Get();
    const Battle* battle = waves != nullptr ? waves->GetLastBattle() : nullptr;
    return battle != nullptr ? battle->m_CurrentReward : 0;
}

// 0 without a wave controller, so the fill in IE_UpdateProgressBar eases toward empty.
float CurrentEnemyRatio() {
    const WaveController* waves = WaveController::m_Instance.Get();
    return waves != nullptr ? waves->GetCurrentEnemyRatio() : 0.0f;
}

float KilledEnemiesCount() {
    const WaveController* waves = WaveController::m_Instance.Get();
    return waves != nullptr ? waves->GetKilledEnemiesCount() : 0.0f;
}

float TotalEnemies() {
    const WaveController* waves = WaveController::m_Instance.Get();
    return waves != nullptr ? waves->GetTotalEnemies() : 0.0f;
}

// A missing game manager counts as not being in battle, which ends IE_UpdateProgressBar and lets
// UpdateBattleText show a number.
bool InBattle() {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr && game->m_CurrentGameState == GameState::Battle;
}

} // namespace

void GameUIController::Awake() {
    instance = this;
    m_AudioMixer = GetEngine().GetServices().audioMixer;
    // The callback captures a Ref, not a bare this, and looks it up on each call, so a wallet
    // change announced once the controller is gone does nothing.
    const tw::Ref<GameUIController> self(this);
    m_WalletSubscription = Wallet::m_Changed.Subscribe([self] {
        if (GameUIController* ui = self.Get()) {
            ui->UpdateCoinsCount();
            ui->UpdateResourcesCount();
        }
    });
}

// Ends the subscription with the token Awake kept. Zero is also the field's starting value, so it
// stands for no subscription held.
void GameUIController::OnDestroy() {
    Wallet::m_Changed.Unsubscribe(m_WalletSubscription);
    m_WalletSubscription = 0;
}

void GameUIController::Start() {
    tw::SettingsStore& settings = GetEngine().Settings();
    // Both settings fall back to 1, so with nothing stored yet sound and vibration start switched
    // on. A stored value other than 1 reads as off.
    m_SFX_On = settings.GetInt(SFX_SAVE_KEY, 1) == 1;
    GameProps::bUseVibration = settings.GetInt(VIBRATION_SAVE_KEY, 1) == 1;
    SetShown(m_StartPanel, true);
    // The wallet callback runs only on a change, so the counters need this first fill to show the
    // starting amounts.
    UpdateCoinsCount();
    UpdateResourcesCount();
    // Must follow the reading of the settings above: these two show m_SFX_On and bUseVibration as
    // they stand, and run earlier they would show the values from before the load.
    InitSound();
    InitVibration();
}

void GameUIController::Update() {
    const tw::InputState* input = GetEngine().GetServices().input;
    if (input != nullptr && input->KeyPressed(tw::Key::Escape)) {
        CloseOpenPanel();
    }
    if (input != nullptr && PlayerController::bDeveloperKeys && input->KeyPressed(tw::Key::U)) {
        ShowWorldUiSample();
    }
}

void GameUIController::UpdateCoinsCount() {
    // With no label or no player data the old text simply stays; the next wallet change tries
    // again.
    if (tw::UIText* text = m_CoinsTxt.Get(); text != nullptr && PlayerData::m_Player) {
        text->SetText(tw::FormatInt(PlayerData::m_Player->m_CoinCount));
    }
}

void GameUIController::UpdateResourcesCount() {
    if (tw::UIText* text = m_ResourceTxt.Get(); text != nullptr && PlayerData::m_Player) {
        text->SetText(tw::FormatInt(PlayerData::m_Player->m_ResourcesCount));
    }
}

void GameUIController::UpdateBattleText() {
    tw::UIText* text = m_GoForBattleTxt.Get();
    if (text == nullptr) {
        return;
    }
    // Battle ids count from 0 and the label from 1, so id 4 gives "5". The id is widened before
    // the 1 is added, so the largest int does not overflow.
    text->SetText(InBattle() ? std::string() : tw::FormatInt(static_cast<long long>(CurrentBattleId()) + 1));
    // The label's badge goes with its number.
    text->GetGameObject().SetActive(!text->m_Text.empty());
}

// Call this once the game state is already Battle: the routine checks the state before its first
// wait and would otherwise hide the bar at once. It ends by itself after the battle, so nobody has
// to stop it.
void GameUIController::StartProgressBarCounter() {
    StartCoroutine<&GameUIController::IE_UpdateProgressBar>();
}

void GameUIController::DisplayAnnouncement(std::string _Text, float _Duration) {
    StartCoroutine<&GameUIController::IE_Announcement>(std::move(_Text), _Duration);
}

void GameUIController::ShowGameWon() {
    // After a win the counter has moved on, so it is the number of the battle just won, counted from 1.
    ShowGameWon(CurrentBattleId(), LastBattleReward());
}

// The coins are paid on every call, whether or not there is a panel to show them on, so call it
// once for each win.
void GameUIController::ShowGameWon(int _BattleNumber, int _Reward) {
    // Switching off a layer hides all the elements under it together. It also makes
    // RecentGainsText pass over the texts there, as they are no longer active in the hierarchy.
    if (tw::Canvas* layer = m_IndicatorParent.Get()) {
        layer->GetGameObject().SetActive(false);
    }
    if (tw::Canvas* layer = m_IndicatorWorldParent.Get()) {
        layer->GetGameObject().SetActive(false);
    }
    tw::GameObject* panel = m_BattleWonPanel.Get();
    if (panel != nullptr) {
        panel->SetActive(true);
        // Battle 3 paying 50 coins reads "Battle 3 Won!" and "+50".
        SetDescendantText(*panel, "Title", "Battle " + tw::FormatInt(_BattleNumber) + " Won!");
        SetDescendantText(*panel, "Text_Reward", "+" + tw::FormatInt(_Reward));
    }
    // Paid and stored at once, with the reward no longer due, in one transaction.
    Wallet::EarnCoins(_Reward);
    if (PlayerData::m_Player) {
        PlayerData::DeleteStored(PlayerData::REWARD_DUE_SAVE_KEY);
    }
}

void GameUIController::ShowGameOver() {
    SetShown(m_GameOverPanel, true);
}

void GameUIController::ShowJoystick(bool _Show) {
    SetShown(m_Joystick, _Show);
}

// Like the two relays after it, this does nothing when its building is not set; how the panel
// opens or closes is left to the building itself.
void GameUIController::ShowMainBaseUpgrades(bool _Show) {
    if (MainBaseUpgrade* base = m_MainBaseUpgrade.Get()) {
        base->ShowUpgradePanel(_Show);
    }
}

void GameUIController::ShowBarrackUpgrades(bool _Show) {
    if (ArmyBarracksController* barracks = m_BarracksUpgrade.Get()) {
        barracks->ShowUpgradePanel(_Show);
    }
}

void GameUIController::ShowFarmAreaUpgrade(bool _Show) {
    if (FarmLvlUpgrade* farm = m_FarmLvlUpgrade.Get()) {
        farm->ShowUpgradePanel(_Show);
    }
}

FloatingFillableImage*
GameUIController::CreateFillableImage(const tw::Template<FloatingFillableImage>& _Template) {
    // Null when the layer or the template is not set, as with the other factories, so callers must
    // test the result before setting a target or text.
    return Spawn(_Template, m_IndicatorParent);
}

FloatingFillableImageWorld*
GameUIController::CreateFillableImageWorld(const tw::Template<FloatingFillableImageWorld>& _Template) {
    // The one factory that uses the world layer, so its elements are placed in world units instead
    // of screen pixels.
    return Spawn(_Template, m_IndicatorWorldParent);
}

FloatingText* GameUIController::CreateFloatingText(const tw::Template<FloatingText>& _Template) {
    return Spawn(_Template, m_IndicatorParent);
}

FloatingGainsText*
GameUIController::CreateFloatingGainsText(const tw::Template<FloatingGainsText>& _Template) {
    return Spawn(_Template, m_IndicatorParent);
}

FloatingGainsText* GameUIController::RecentGainsText(const tw::Template<FloatingGainsText>& _Template,
                                                     glm::vec3 _At) {
    for (const RecentGains& recent : m_RecentGains) {
        FloatingGainsText* text = recent.text.Get();
        // Templates are compared by address, so a caller must pass the same template object it
        // gave to RememberGainsText; an equal copy does not match. Distance is measured from the
        // text's starting point. With 0.6 seconds and 6 units, a gain 0.5 seconds after the last
        // and exactly 6 units away is merged, while one after exactly 0.6 seconds is not.
        if (recent.source == &_Template && text != nullptr && text->GetGameObject().ActiveInHierarchy() &&
            text->HasAmount() && text->SinceLastGain() < m_GainsMergeSeconds &&
            glm::distance(text->m_StartingPoint, _At) <= m_GainsMergeDistance) {
            return text;
        }
    }
    return nullptr;
}

void GameUIController::RememberGainsText(const tw::Template<FloatingGainsText>& _Template,
                                         FloatingGainsText& _Text) {
    // One slot per template, and the texts that are gone make room.
    std::erase_if(m_RecentGains, [&](const RecentGains& r) { return r.source == &_Template || !r.text; });
    // The template's address is kept only for comparison and is not followed. Because the old
    // entry was erased first, a newer text takes over its template's slot, and the older one
    // receives no more merged gains even if it is still on screen.
    m_RecentGains.push_back(RecentGains{&_Template, &_Text});
}

FloatingIndicator*
GameUIController::CreateFloatingIndicator(const tw::Template<FloatingIndicator>& _Template) {
    return Spawn(_Template, m_IndicatorParent);
}

void GameUIController::OnClickStart() {
    tw::GameObject* panel = m_StartPanel.Get();
    // The panel's own active flag records that the tap has been spent: once it is hidden, a
    // further call leaves before the sound and the started flag.
    if (panel == nullptr || !panel->ActiveSelf()) {
        return;
    }
    panel->SetActive(false);
    m_IsGameStarted = true;
    PlayClick();
}

void GameUIController::OnClickGoToCastle() {
    PlayClick();
    if (GameManager* game = GameManager::instance.Get()) {
        game->GoToCastle();
    }
}

void GameUIController::OnClickBtnSettings() {
    if (tw::GameObject* panel = m_PanelSettings.Get()) {
        panel->SetActive(!panel->ActiveSelf());
        PlayClick();
    }
}

void GameUIController::OnClickSound() {
    m_SFX_On = !m_SFX_On;
    // Applied before the click below, so that click is already played at the new volume.
    InitSound();
    // Written as 1 or 0 because Start takes exactly 1 as on.
    PlayerData::StoreInt(SFX_SAVE_KEY, m_SFX_On ? 1 : 0);
    PlayClick();
}

void GameUIController::OnClickVibration() {
    GameProps::bUseVibration = !GameProps::bUseVibration;
    InitVibration();
    PlayerData::StoreInt(VIBRATION_SAVE_KEY, GameProps::bUseVibration ? 1 : 0);
    // Felt only when vibration has just been switched on.
    Vibration::Vibrate(VibrationStrength::Low);
    PlayClick();
}

bool GameUIController::CloseOpenPanel() {
    // Open means active in the whole hierarchy: a panel whose parent is hidden counts as closed
    // and does not use up the key press.
    const auto open = [](const tw::Ref<tw::GameObject>& panel) {
        const tw::GameObject* p = panel.Get();
        return p != nullptr && p->ActiveInHierarchy();
    };
    // The settings card lies over everything else, so it goes first.
    if (open(m_PanelSettings)) {
        // Goes through the button handler so that the click is heard. A panel active in the
        // hierarchy also has its own flag set, so the toggle can only close it here.
        OnClickBtnSettings();
        return true;
    }
    // An upgrade panel closed this way opens again when the leader next steps into its zone.
    if (const ArmyBarracksController* barracks = m_BarracksUpgrade.Get();
        barracks != nullptr && (open(barracks->m_UpgradesPanel) || open(barracks->m_RefillSnakeObj))) {
        // Either of two barracks objects counts as open, and the same relay is called for both.
        // Returning here keeps it to one panel per call: with the settings over the barracks, the
        // first Escape closes the settings and the second the barracks.
        ShowBarrackUpgrades(false);
        return true;
    }
    if (const FarmLvlUpgrade* farm = m_FarmLvlUpgrade.Get(); farm != nullptr && open(farm->m_UpgradesPanel)) {
        ShowFarmAreaUpgrade(false);
        return true;
    }
    if (const MainBaseUpgrade* base = m_MainBaseUpgrade.Get();
        base != nullptr && open(base->m_UpgradesPanel)) {
        ShowMainBaseUpgrades(false);
        return true;
    }
    return false;
}

void GameUIController::ShowWorldUiSample() {
    const PlayerController* army = PlayerController::instance.Get();
    const CharController* leader = army != nullptr && !army->m_SpawnedCharacters.empty()
                                       ? army->m_SpawnedCharacters.front().Get()
                                       : nullptr;
    // Everything below is placed around the leader. An empty army and a first slot whose character
    // is gone both end here.
    if (leader == nullptr) {
        return;
    }
    // Applies to the bar, the arrow and their two anchors; the gains texts are given no lifetime
    // here.
    constexpr double SHOWN_SECONDS = 8.0;
    const glm::vec3 at = leader->GetTransform().Position();
    tw::Scene& scene = GetScene();
    if (FloatingGainsText* coins = CreateFloatingGainsText(m_PFGoldGainTxt)) {
        coins->m_StartingPoint = at + glm::vec3(2.4f, 0.0f, -1.0f);
        coins->UpdateTxtCount(25);
    }
    if (FloatingGainsText* material = CreateFloatingGainsText(m_PFResourcesGainTxt)) {
        material->m_StartingPoint = at + glm::vec3(-2.4f, 0.0f, -1.0f);
        material->UpdateTxtCount(3);
    }
    // The bar follows a target, so an empty object 4 units along z serves as one. It gets the same
    // lifetime as the bar, so the sample leaves no anchor behind.
    tw::GameObject& ahead = scene.CreateObject("WorldUiSampleAhead");
    ahead.GetTransform().SetPosition(at + glm::vec3(0.0f, 0.0f, 4.0f));
    scene.Destroy(ahead, SHOWN_SECONDS);
    if (FloatingFillableImageWorld* bar = CreateFillableImageWorld(m_PFFarmTimerBar)) {
        bar->m_Target = &ahead;
        bar->SetFillValue(0.5f);
        scene.Destroy(bar->GetGameObject(), SHOWN_SECONDS);
    }
    tw::GameObject& away = scene.CreateObject("WorldUiSampleAway");
    // 60 units to the side puts this anchor off screen, which gives the arrow something to point
    // toward.
    away.GetTransform().SetPosition(at + glm::vec3(60.0f, 0.0f, -4.0f));
    scene.Destroy(away, SHOWN_SECONDS);
    if (FloatingIndicator* arrow = CreateFloatingIndicator(m_PFIndicator)) {
        arrow->m_Target = &away;
        arrow->ActivateIndicator();
        scene.Destroy(arrow->GetGameObject(), SHOWN_SECONDS);
    }
}

// Shows and applies the current state without storing it, so Start can call it without writing the
// setting back.
void GameUIController::InitSound() {
    ShowSwitch(m_BtnSound, m_SFX_On);
    if (m_AudioMixer != nullptr) {
        // 0 decibels leaves the level unchanged, while -80 scales the amplitude by 10^(-80/20) =
        // 0.0001, which is as good as silent.
        m_AudioMixer->SetFloat("SFXVolume", m_SFX_On ? SFX_ON_DECIBELS : SFX_OFF_DECIBELS);
    }
}

void GameUIController::InitVibration() {
    ShowSwitch(m_BtnVibration, GameProps::bUseVibration);
}

// The text is taken by value, so the coroutine owns it and does not depend on the caller's string.
tw::Routine GameUIController::IE_Announcement(std::string _Text, float _Duration) {
    if (tw::UIText* text = m_AnnouncementTxt.Get()) {
        text->SetText(std::move(_Text));
    }
    SetShown(m_AnnouncementObj, true);
    // The label is looked up again after the wait instead of being kept as a pointer, since it may
    // be destroyed in the meantime.
    co_await tw::WaitForSeconds(_Duration);
    // Even when a later announcement replaced the text, this one's end clears the banner.
    if (tw::UIText* text = m_AnnouncementTxt.Get()) {
        text->SetText(std::string());
    }
    SetShown(m_AnnouncementObj, false);
}

tw::Routine GameUIController::IE_UpdateProgressBar() {
    SetShown(m_ProgressBar, true);
    for (;;) {
        // Tested before anything is drawn, so the first pass after the battle hides the bar and
        // ends the routine.
        if (!InBattle()) {
            SetShown(m_ProgressBar, false);
            co_return;
        }
        if (tw::UIImage* filler = m_ProgressBarFiller.Get()) {
            const float t =
                std::clamp(GetEngine().GetTime().frameDeltaTime * m_ProgressBarFillSpeed, 0.0f, 1.0f);
            // Each frame closes a share of the remaining gap. With speed 5 and a frame time of
            // 0.02, t is 0.1, so a fill of 0 heading for 0.5 goes to 0.05 and then 0.095. The
            // clamp stops a long frame from overshooting: a frame time of 0.3 gives 1.5, cut to 1,
            // which lands exactly on the ratio.
            filler->m_FillAmount += (CurrentEnemyRatio() - filler->m_FillAmount) * t;
        }
        if (tw::UIText* text = m_TxtProgressBar.Get()) {
            // The label takes the counts directly, without easing, so it can run ahead of the bar
            // for a moment.
            text->SetText(ProgressText(KilledEnemiesCount(), TotalEnemies()));
        }
        // Hands control back to the engine; without this wait the loop would spin within a single
        // frame for as long as the battle lasts.
        co_await tw::WaitForEndOfFrame();
    }
}

std::string GameUIController::ProgressText(float _Killed, float _Total) {
    // The counts are floats, so they are written with no decimals: 12 and 40 give "12/40".
    return tw::FormatFixed(_Killed, 0) + "/" + tw::FormatFixed(_Total, 0);
}

// Does not look at m_SFX_On: muting is left to the mixer volume that InitSound sets.
void GameUIController::PlayClick() {
    if (m_AudioMixer != nullptr && !m_ButtonClickSound.empty()) {
        m_AudioMixer->PlaySound(m_ButtonClickSound);
    }
}

// The strings are the names by which fields and handlers are reached from outside the code.
// Renaming a C++ member leaves them valid, but changing a string breaks whatever refers to it.
void GameUIController::Reflect(tw::TypeBuilder<GameUIController>& t) {
    t.Field("m_PFFarmTimerBar", &GameUIController::m_PFFarmTimerBar);
    t.Field("m_PFMainBaseMaterialCounter", &GameUIController::m_PFMainBaseMaterialCounter);
    t.Field("m_PFCropsLeftCounter", &GameUIController::m_PFCropsLeftCounter);
    t.Field("m_PFResourcesGainTxt", &GameUIController::m_PFResourcesGainTxt);
    t.Field("m_PFGoldGainTxt", &GameUIController::m_PFGoldGainTxt);
    t.Field("m_PFGoldGainConversionTxt", &GameUIController::m_PFGoldGainConversionTxt);
    t.Field("m_PFCharacterGain", &GameUIController::m_PFCharacterGain);
    t.Field("m_PFNumericHealth", &GameUIController::m_PFNumericHealth);
    t.Field("m_PFIndicator", &GameUIController::m_PFIndicator);
    t.Field("m_PFCharacterGainFull", &GameUIController::m_PFCharacterGainFull);
    t.Field("m_WorldCanvas", &GameUIController::m_WorldCanvas);
    t.Field("m_StartPanel", &GameUIController::m_StartPanel);
    t.Field("m_CoinsTxt", &GameUIController::m_CoinsTxt);
    t.Field("m_ResourceTxt", &GameUIController::m_ResourceTxt);
    t.Field("m_AnnouncementTxt", &GameUIController::m_AnnouncementTxt);
    t.Field("m_GoForBattleTxt", &GameUIController::m_GoForBattleTxt);
    t.Field("m_AnnouncementObj", &GameUIController::m_AnnouncementObj);
    t.Field("m_GameOverPanel", &GameUIController::m_GameOverPanel);
    t.Field("m_BattleWonPanel", &GameUIController::m_BattleWonPanel);
    t.Field("m_IndicatorParent", &GameUIController::m_IndicatorParent);
    t.Field("m_IndicatorWorldParent", &GameUIController::m_IndicatorWorldParent);
    t.Field("m_PlayerCounter", &GameUIController::m_PlayerCounter);
    t.Field("m_MainBaseUpgrade", &GameUIController::m_MainBaseUpgrade);
    t.Field("m_BarracksUpgrade", &GameUIController::m_BarracksUpgrade);
    t.Field("m_FarmLvlUpgrade", &GameUIController::m_FarmLvlUpgrade);
    t.Field("m_ProgressBar", &GameUIController::m_ProgressBar);
    t.Field("m_ProgressBarFiller", &GameUIController::m_ProgressBarFiller);
    t.Field("m_TxtProgressBar", &GameUIController::m_TxtProgressBar);
    t.Field("m_ProgressBarFillSpeed", &GameUIController::m_ProgressBarFillSpeed);
    t.Field("m_Joystick", &GameUIController::m_Joystick);
    t.Field("m_PanelSettings", &GameUIController::m_PanelSettings);
    t.Field("m_BtnSound", &GameUIController::m_BtnSound);
    t.Field("m_BtnVibration", &GameUIController::m_BtnVibration);
    t.Field("m_ButtonClickSound", &GameUIController::m_ButtonClickSound);
    // 0 seconds turns merging off, since the test in RecentGainsText is strict and no elapsed time
    // is below 0. A distance of 0 still merges gains at exactly the same point.
    t.Field("m_GainsMergeSeconds", &GameUIController::m_GainsMergeSeconds).Range(0.0, 60.0);
    t.Field("m_GainsMergeDistance", &GameUIController::m_GainsMergeDistance).Range(0.0, 1000.0);
    t.Field("m_IsGameStarted", &GameUIController::m_IsGameStarted);
    // Start overwrites this from the stored setting, so a value set through reflection before then
    // does not last.
    t.Field("m_SFX_On", &GameUIController::m_SFX_On);
    t.Method("OnClickStart", &GameUIController::OnClickStart);
    t.Method("OnClickGoToCastle", &GameUIController::OnClickGoToCastle);
    t.Method("OnClickBtnSettings", &GameUIController::OnClickBtnSettings);
    t.Method("OnClickSound", &GameUIController::OnClickSound);
    t.Method("OnClickVibration", &GameUIController::OnClickVibration);
}
