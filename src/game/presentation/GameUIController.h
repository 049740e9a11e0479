#pragma once

#include "game/presentation/FloatingFillableImage.h"
#include "game/presentation/FloatingFillableImageWorld.h"
#include "game/presentation/FloatingGainsText.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "game/presentation/UI_PlayerCounter.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace tw {
class IAudioMixer;
}
class ArmyBarracksController;
class FarmLvlUpgrade;
class MainBaseUpgrade;

// The heads-up display and the game's screens: the start overlay, the coin and material counters, the
// next-battle label, the battle progress bar, announcements, the won and lost screens, the settings panel
// and the joystick. The only place where world-anchored elements are created, and the relay through which
// the leader opens and closes the three upgrade panels.
class GameUIController : public tw::Component {
public:
    inline static tw::Ref<GameUIController> instance;

    tw::Template<FloatingFillableImageWorld> m_PFFarmTimerBar;
    tw::Template<FloatingText> m_PFMainBaseMaterialCounter;
    // The count of crops left over a plot being mown.
    tw::Template<FloatingText> m_PFCropsLeftCounter;
    tw::Template<FloatingGainsText> m_PFResourcesGainTxt;
    tw::Template<FloatingGainsText> m_PFGoldGainTxt;
    tw::Template<FloatingGainsText> m_PFGoldGainConversionTxt;
    tw::Template<FloatingGainsText> m_PFCharacterGain;
    tw::Template<FloatingText> m_PFNumericHealth;
    tw::Template<FloatingIndicator> m_PFIndicator;
    tw::Template<FloatingGainsText> m_PFCharacterGainFull;
    // Parent of the farm plots' price labels.
    tw::Ref<tw::Canvas> m_WorldCanvas;
    // Shown until the first tap.
    tw::Ref<tw::GameObject> m_StartPanel;
    tw::Ref<tw::UIText> m_CoinsTxt;
    tw::Ref<tw::UIText> m_ResourceTxt;
    tw::Ref<tw::UIText> m_AnnouncementTxt;
    // The number of the battle the gate leads to; shown only while it has one.
    tw::Ref<tw::UIText> m_GoForBattleTxt;
    tw::Ref<tw::GameObject> m_AnnouncementObj;
    tw::Ref<tw::GameObject> m_GameOverPanel;
    // Has the descendants "Title" and "Text_Reward", each with a text.
    tw::Ref<tw::GameObject> m_BattleWonPanel;
    // The screen-space and world-space layers of world-anchored elements.
    tw::Ref<tw::Canvas> m_IndicatorParent;
    tw::Ref<tw::Canvas> m_IndicatorWorldParent;
    // The platform's mixer; its "SFXVolume" mutes the sound effects.
    tw::IAudioMixer* m_AudioMixer = nullptr;
    int m_WalletSubscription = 0;
    // The army counter over the leader; the army points it at its leader and updates it.
    tw::Ref<UI_PlayerCounter> m_PlayerCounter;
    tw::Ref<MainBaseUpgrade> m_MainBaseUpgrade;
    tw::Ref<ArmyBarracksController> m_BarracksUpgrade;
    tw::Ref<FarmLvlUpgrade> m_FarmLvlUpgrade;
    tw::Ref<tw::GameObject> m_ProgressBar;
    tw::Ref<tw::UIImage> m_ProgressBarFiller;
    tw::Ref<tw::UIText> m_TxtProgressBar;
    // How fast the fill follows the real ratio.
    float m_ProgressBarFillSpeed = 5.0f;
    tw::Ref<tw::GameObject> m_Joystick;
    tw::Ref<tw::GameObject> m_PanelSettings;
    // Each switch has the children "On" and "Off".
    tw::Ref<tw::UIButton> m_BtnSound;
    tw::Ref<tw::UIButton> m_BtnVibration;
    // Played by the screens' buttons when a tap does something; empty for silence.
    std::string m_ButtonClickSound = "click";
    bool m_IsGameStarted = false;

    static constexpr const char* SFX_SAVE_KEY = "SFX";
    static constexpr const char* VIBRATION_SAVE_KEY = "Vibration";
    static constexpr float SFX_ON_DECIBELS = 0.0f;
    static constexpr float SFX_OFF_DECIBELS = -80.0f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void UpdateCoinsCount();
    void UpdateResourcesCount();
    // Empty during a battle; otherwise the number of the next battle, counted from 1.
    void UpdateBattleText();

    void StartProgressBarCounter();
    void DisplayAnnouncement(std::string _Text, float _Duration);
    // The won screen for the battle just won; pays its reward.
    void ShowGameWon();
    // The won screen for battle number _BattleNumber (counted from 1) paying _Reward coins, once.
    void ShowGameWon(int _BattleNumber, int _Reward);
    void ShowGameOver();
    void ShowJoystick(bool _Show);

    // Relays for the leader's panel zones: true on entering, false on leaving.
    void ShowMainBaseUpgrades(bool _Show);
    void ShowBarrackUpgrades(bool _Show);
    void ShowFarmAreaUpgrade(bool _Show);

    // Factories: a copy of the template under its layer; the caller sets target, offsets and texts.
    FloatingFillableImage* CreateFillableImage(const tw::Template<FloatingFillableImage>& _Template);
    FloatingFillableImageWorld*
    CreateFillableImageWorld(const tw::Template<FloatingFillableImageWorld>& _Template);
    FloatingText* CreateFloatingText(const tw::Template<FloatingText>& _Template);
    FloatingGainsText* CreateFloatingGainsText(const tw::Template<FloatingGainsText>& _Template);
    FloatingIndicator* CreateFloatingIndicator(const tw::Template<FloatingIndicator>& _Template);
    // The gains text this template showed near the point a moment ago (within m_GainsMergeSeconds of its
    // last gain and m_GainsMergeDistance world units), to add the next gain to; none otherwise. Only
    // texts made through RememberGainsText are found.
    FloatingGainsText* RecentGainsText(const tw::Template<FloatingGainsText>& _Template, glm::vec3 _At);
    void RememberGainsText(const tw::Template<FloatingGainsText>& _Template, FloatingGainsText& _Text);
    float m_GainsMergeSeconds = 0.6f;
    float m_GainsMergeDistance = 6.0f;

    // Button handlers, bound in the scene.
    // Dismisses the start overlay once; later taps change nothing.
    void OnClickStart();
    void OnClickGoToCastle();
    void OnClickBtnSettings();
    void OnClickSound();
    void OnClickVibration();
    // Escape on a desktop: closes the open panel; with none open nothing happens. True when one closed.
    bool CloseOpenPanel();
    // A developer's look at every kind of world-anchored element around the leader (the U key with --dev):
    // two gains texts, a half-full bar and an arrow toward a point off screen, gone after a few seconds.
    void ShowWorldUiSample();

    void InitSound();
    void InitVibration();
    bool IsSoundOn() const { return m_SFX_On; }
    // The screens' and panels' button sound.
    void PlayClick();

    tw::Routine IE_Announcement(std::string _Text, float _Duration);
    tw::Routine IE_UpdateProgressBar();

    // The progress label: killed "/" spawned, whole numbers.
    static std::string ProgressText(float _Killed, float _Total);

    static void Reflect(tw::TypeBuilder<GameUIController>& t);

private:
    template <class T> T* Spawn(const tw::Template<T>& source, const tw::Ref<tw::Canvas>& layer) {
        tw::Canvas* canvas = layer.Get();
        if (canvas == nullptr || !source) {
            return nullptr;
        }
        return GetScene().Instantiate(source, &canvas->GetTransform());
    }

    bool m_SFX_On = true;
    struct RecentGains {
        const void* source = nullptr;
        tw::Ref<FloatingGainsText> text;
    };
    tw::BlockVector<RecentGains> m_RecentGains; // room from the block lists
};
