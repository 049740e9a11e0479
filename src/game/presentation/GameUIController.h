#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"

#include <concepts>
#include <string>

namespace tw {
class IAudioMixer;
}
class ArmyBarracksController;

// The heads-up display and the game's screens: the start overlay, the coin and material counters, the
// next-battle label, the battle progress bar, announcements, the won and lost screens, the settings panel
// and the joystick. The only place where world-anchored elements are created, and the relay through which
// the leader opens and closes the three upgrade panels.
class GameUIController : public tw::Component {
public:
    inline static tw::Ref<GameUIController> instance;

    // Element templates; each root carries the kind of element named (the kinds come with their elements).
    tw::Template<FloatingUIBase> m_PFFarmTimerBar;            // FloatingFillableImageWorld
    tw::Template<FloatingUIBase> m_PFMainBaseMaterialCounter; // FloatingText
    tw::Template<FloatingUIBase> m_PFResourcesGainTxt;        // FloatingGainsText
    tw::Template<FloatingUIBase> m_PFGoldGainTxt;             // FloatingGainsText
    tw::Template<FloatingUIBase> m_PFGoldGainConversionTxt;   // FloatingGainsText
    tw::Template<FloatingUIBase> m_PFCharacterGain;           // FloatingGainsText
    tw::Template<FloatingUIBase> m_PFNumericHealth;           // FloatingText
    tw::Template<FloatingUIBase> m_PFIndicator;               // FloatingIndicator
    tw::Template<FloatingUIBase> m_PFCharacterGainFull;       // FloatingGainsText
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
    // The army counter over the leader: a UI_PlayerCounter once that kind exists.
    tw::Ref<FloatingUIBase> m_PlayerCounter;
    // m_MainBaseUpgrade (MainBaseUpgrade) and m_FarmLvlUpgrade (FarmLvlUpgrade) come with their panels.
    tw::Ref<ArmyBarracksController> m_BarracksUpgrade;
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
    template <std::derived_from<FloatingUIBase> T> T* CreateFillableImage(const tw::Template<T>& _Template) {
        return Spawn(_Template, m_IndicatorParent);
    }
    template <std::derived_from<FloatingUIBase> T>
    T* CreateFillableImageWorld(const tw::Template<T>& _Template) {
        return Spawn(_Template, m_IndicatorWorldParent);
    }
    template <std::derived_from<FloatingUIBase> T> T* CreateFloatingText(const tw::Template<T>& _Template) {
        return Spawn(_Template, m_IndicatorParent);
    }
    template <std::derived_from<FloatingUIBase> T>
    T* CreateFloatingGainsText(const tw::Template<T>& _Template) {
        return Spawn(_Template, m_IndicatorParent);
    }
    template <std::derived_from<FloatingUIBase> T>
    T* CreateFloatingIndicator(const tw::Template<T>& _Template) {
        return Spawn(_Template, m_IndicatorParent);
    }

    // Button handlers, bound in the scene.
    // Dismisses the start overlay once; later taps change nothing.
    void OnClickStart();
    void OnClickGoToCastle();
    void OnClickBtnSettings();
    void OnClickSound();
    void OnClickVibration();

    void InitSound();
    void InitVibration();
    bool IsSoundOn() const { return m_SFX_On; }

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
    void PlayClick();

    bool m_SFX_On = true;
};
