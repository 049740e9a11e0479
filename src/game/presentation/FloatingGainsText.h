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

    // Gains in quick succession read as one rising total: the amount joins the number shown (+10, then
    // +21, +33), the text is fully seen again and lives its lifetime anew from now.
    void AddToTotal(int _Amount);
    bool HasAmount() const { return m_HasAmount; }
    int Total() const { return m_Total; }
    // Game seconds since the text was created or last added to.
    double SinceLastGain() const;

    static void Reflect(tw::TypeBuilder<FloatingGainsText>& t);

private:
    bool m_HasAmount = false;
    int m_Total = 0;
    double m_LastGainAt = 0.0;
};
