/*
 * Converts the handed-in material of the save record into coins over time. Update starts the
 * conversion routine as soon as there is material and none is running; the routine calls
 * DoExchange until nothing is left, waiting a little less after each step. DoExchange moves the
 * amounts through Wallet, shows the step with a bag, a text and a pulse, and works out the size of
 * the next one. m_IsConverting keeps a second routine from starting, and _AmountToAdd carries the
 * step size from one call to the next.
 */
#include "game/farming/CoinExchangeController.h"

#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "game/core/Vibration.h"
#include "game/core/Wallet.h"
#include "game/farming/GainsText.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/services/InputState.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace {

// Reads 0 without a record, which keeps Update from starting a conversion and ends the loop of a
// running one.
int TempResources() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_TempResources : 0;
}

} // namespace

void CoinExchangeController::Awake() {
    instance = this;
}

void CoinExchangeController::Update() {
    if (TempResources() > 0 && !m_IsConverting) {
        StartCoroutine<&CoinExchangeController::IE_CheckForConversion>();
    }
    // A developer's shortcut, like the army's keys: only in a run started with --dev.
    if (!PlayerController::bDeveloperKeys || !PlayerData::m_Player) {
        return;
    }
    const tw::InputState* input = GetEngine().GetServices().input;
    if (input != nullptr && input->KeyHeld(tw::Key::C)) {
        // Paid on every update while the key is down, not once per press.
        Wallet::EarnCoins(100);
    }
}

tw::Routine CoinExchangeController::IE_CheckForConversion() {
    float interval = m_ExchangeTimeMax;
    m_IsConverting = true;
    // The step size starts over with each conversion, so the pace of the last one is not carried
    // on.
    _AmountToAdd = m_CoinsAmountPerExchangeMin;
    if (tw::GameObject* pile = m_ResourcesObj.Get()) {
        pile->SetActive(true);
    }
    while (TempResources() > 0) {
        DoExchange();
        co_await tw::WaitForSeconds(interval);
        // Each wait closes a fixed share of the gap to the minimum. With the defaults 0.5, 0.1 and
        // 0.1 the waits are 0.5, 0.46, 0.424 and so on. The clamp keeps the interval from
        // overshooting the minimum.
        interval += (m_ExchangeTImeMin - interval) * std::clamp(m_ExchangeTimeDecrease, 0.0f, 1.0f);
    }
    // Cleared only after the last wait, so material handed in during that wait is taken up by the
    // same loop.
    m_IsConverting = false;
    if (tw::GameObject* pile = m_ResourcesObj.Get()) {
        pile->SetActive(false);
    }
    TutorialController::EndStepIfAt(TutorialController::STEP_EXCHANGE);
}

void CoinExchangeController::DoExchange() {
    if (!PlayerData::m_Player) {
        return;
    }
    // The current step is paid and shown first; _AmountToAdd is changed only below, so the text
    // names the coins just paid.
    Wallet::Exchange(_AmountToAdd, m_ResourcePerGold);
    CreateFlyingBag();
    ShowGainsText(&GameUIController::m_PFGoldGainConversionTxt, GetTransform().Position(), _AmountToAdd,
                  &GetGameObject(), m_GainsTextOffset);
    // The step grows with the number of digits left: by 2 a step from four digits on, by 1 from two.
    const int digits = static_cast<int>(tw::FormatInt(Wallet::HandedIn()).size());
    // Guards the integer division. With the defaults and 50 handed in, the first step pays 1 and
    // leaves 49: two digits / 2 adds 1, so the next step pays 2.
    if (m_CoinsAmountPerExchangeDivider != 0) {
        _AmountToAdd += digits / m_CoinsAmountPerExchangeDivider;
    }
    if (_AmountToAdd < m_CoinsAmountPerExchangeMin) {
        _AmountToAdd = m_CoinsAmountPerExchangeMin;
    } else if (_AmountToAdd > Wallet::HandedIn()) {
        // Caps the next step by what is left: a step of 5 with 2 left becomes 2, and with nothing
        // left it becomes 0 and the loop ends.
        _AmountToAdd = Wallet::HandedIn();
    }
    Vibration::Vibrate(static_cast<long>(m_VibrationStrength));
}

void CoinExchangeController::CreateFlyingBag() {
    const tw::GameObject* source = m_PFFlyingResource.Root();
    const tw::GameObject* pile = m_ResourcesObj.Get();
    if (source == nullptr) {
        return;
    }
    // Without a pile the bag starts from the building itself.
    const glm::vec3 from = pile != nullptr ? pile->GetTransform().Position() : GetTransform().Position();
    tw::GameObject& copy = GetScene().Instantiate(*source, from, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (auto* bag = copy.GetComponent<MaterialPutDownForConversion>()) {
        bag->m_Destination = &GetGameObject();
    }
}

void CoinExchangeController::Show(bool enable) {
    GetGameObject().SetActive(enable);
    if (tw::GameObject* info = m_Info.Get()) {
        info->SetActive(enable);
    }
    // The animation belongs to appearing only; the object is activated before it is played.
    if (enable) {
        if (tw::Animator* animator = m_Animator.Get()) {
            animator->Play("Show");
        }
    }
}

void CoinExchangeController::Reflect(tw::TypeBuilder<CoinExchangeController>& t) {
    t.Field("m_ResourcesObj", &CoinExchangeController::m_ResourcesObj);
    t.Field("m_PFFlyingResource", &CoinExchangeController::m_PFFlyingResource);
    t.Field("m_Info", &CoinExchangeController::m_Info);
    t.Field("m_Animator", &CoinExchangeController::m_Animator);
    // A coin uses up this much material; 0 would pay forever.
    t.Field("m_ResourcePerGold", &CoinExchangeController::m_ResourcePerGold).Range(1.0, 1e9);
    t.Field("m_GainsTextOffset", &CoinExchangeController::m_GainsTextOffset);
    t.Field("m_ExchangeTimeMax", &CoinExchangeController::m_ExchangeTimeMax).Range(0.0, 3600.0);
    t.Field("m_ExchangeTImeMin", &CoinExchangeController::m_ExchangeTImeMin).Range(0.0, 3600.0);
    // A share of the remaining gap: 0 keeps the pace constant, 1 jumps to the shortest wait after
    // the first step.
    t.Field("m_ExchangeTimeDecrease", &CoinExchangeController::m_ExchangeTimeDecrease).Range(0.0, 1.0);
    t.Field("m_CoinsAmountPerExchangeMin", &CoinExchangeController::m_CoinsAmountPerExchangeMin)
        .Range(1.0, 1e9);
    t.Field("m_CoinsAmountPerExchangeDivider", &CoinExchangeController::m_CoinsAmountPerExchangeDivider)
        .Range(1.0, 1e9);
    t.Field("m_VibrationStrength", &CoinExchangeController::m_VibrationStrength).Range(0.0, 60000.0);
    t.Field("m_IsConverting", &CoinExchangeController::m_IsConverting);
    t.Field("_AmountToAdd", &CoinExchangeController::_AmountToAdd);
}
