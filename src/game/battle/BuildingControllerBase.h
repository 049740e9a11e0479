#pragma once

#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>

class FlashEffect;

// One of the player's damageable structures. Enemies walk at the nearest one and attack it; it shows an
// off-screen arrow when hit and its health as a number during a battle, and when its health is gone it
// leaves the field. When the last one has gone the battle is lost.
class BuildingControllerBase : public tw::Component {
public:
    float m_Health = 100.0f;
    tw::Template<> m_VFXHitTaken; // optional
    glm::vec3 m_VFXHitTakenOffset{0.0f};
    float m_VFXHitTakenLifetime = 0.0f;
    tw::Template<> m_VFXDestroyed; // optional
    glm::vec3 m_VFXDestroyedOffset{0.0f};
    float m_VFXDestroyedLifetime = 0.0f;
    glm::vec3 m_HealthBarOffset{0.0f};
    tw::Ref<FlashEffect> m_FlashEffect; // optional
    // The health number, from the start of a battle until the fall.
    tw::Ref<FloatingText> m_Healthbar;
    // The off-screen arrow, from the first frame until the fall.
    tw::Ref<FloatingIndicator> m_Indicator;
    // Set at the lethal hit: a building falls once, and every later hit is ignored.
    bool m_HasFallen = false;

    // Creates the arrow and joins the registry.
    void Start() override;
    virtual void TakeDamage(float _Damage);
    void Update() override;
    // Leaves the field: the number and the arrow go, the object is hidden and leaves the registry; an
    // empty registry loses the battle.
    virtual void OnDeath();

    static void Reflect(tw::TypeBuilder<BuildingControllerBase>& t);

private:
    void SpawnEffect(const tw::Template<>& effect, glm::vec3 offset, float lifetime);
};
