#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/ui/UiComponents.h"

#include <glm/vec3.hpp>

// A "+N" that pops up where coins, material or characters were gained and removes itself after its
// lifetime. It stays over the place of the gain while the camera moves; its target is not used.
class FloatingGainsText : public FloatingUIBase {
public:
    float m_LifeTime = 0.0f;
    tw::Ref<tw::UIText> m_TxtAmount;
    // The world position of the gain, set by the creating part.
    glm::vec3 m_StartingPoint{0.0f};

    // Not moved off screen: only schedules Die after the lifetime.
    void Awake() override;
    // The projection of the starting point, then the offset in screen pixels.
    void UpdateCameraPos() override;
    virtual void Die();

    // "+" and the amount: 12 reads +12.
    void UpdateTxtCount(int _Amount);

    static void Reflect(tw::TypeBuilder<FloatingGainsText>& t);
};
