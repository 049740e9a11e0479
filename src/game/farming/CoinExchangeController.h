#pragma once

#include "game/farming/MaterialPutDownForConversion.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <glm/vec3.hpp>

namespace tw {
class Animator;
}

// Where handed-in material becomes coins: step by step, each step paying more the more is left and coming
// sooner than the last, with a bag thrown into the building every time. What is handed in is part of the
// save record, so a conversion cut short resumes at the next start.
class CoinExchangeController : public tw::Component {
public:
    inline static tw::Ref<CoinExchangeController> instance;

    tw::Ref<tw::GameObject> m_ResourcesObj; // the pile, shown while converting; bags start from it
    tw::Template<MaterialPutDownForConversion> m_PFFlyingResource;
    tw::Ref<tw::GameObject> m_Info;
    tw::Ref<tw::Animator> m_Animator;
    int m_ResourcePerGold = 1;
    glm::vec3 m_GainsTextOffset{0.0f};
    float m_ExchangeTimeMax = 0.5f;
    float m_ExchangeTImeMin = 0.1f;
    float m_ExchangeTimeDecrease = 0.1f;
    int m_CoinsAmountPerExchangeMin = 1;
    int m_CoinsAmountPerExchangeDivider = 2;
    std::int64_t m_VibrationStrength = 20; // milliseconds, every step
    bool m_IsConverting = false;
    int _AmountToAdd = 0; // coins of the next step

    void Awake() override;
    void Update() override;

    tw::Routine IE_CheckForConversion();
    void DoExchange();
    void CreateFlyingBag();
    void Show(bool enable);

    static void Reflect(tw::TypeBuilder<CoinExchangeController>& t);
};
