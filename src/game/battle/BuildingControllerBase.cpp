/*
 * Carries a building from its first frame to its fall. Start gives it an arrow and enters it in
 * the registry, and Update copies the health into the number once BuildingsManager has attached
 * one. TakeDamage either plays the hit feedback or, on the lethal hit, runs OnDeath and then the
 * destruction effect. OnDeath takes the building out of the registry and ends the battle when none
 * is left standing.
 */
#include "game/battle/BuildingControllerBase.h"

#include "game/battle/BuildingsManager.h"
#include "game/core/GameManager.h"
#include "game/presentation/FlashEffect.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiComponents.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace {

// Destroys the whole object the element sits on, not just the component; an empty reference is
// left alone.
template <class T> void DestroyObjectOf(const tw::Ref<T>& element) {
    if (T* e = element.Get()) {
        e->GetScene().Destroy(e->GetGameObject());
    }
}

} // namespace

void BuildingControllerBase::Start() {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        if (FloatingIndicator* indicator = ui->CreateFloatingIndicator(ui->m_PFIndicator)) {
            indicator->m_Target = &GetGameObject();
            m_Indicator = indicator;
        }
    }
    // BuildingsManager::Awake sets this reference, so the manager has to be awake first; without
    // it the building does not register and enemies are not sent to it.
    if (BuildingsManager* registry = BuildingsManager::instance.Get()) {
        registry->Add(*this);
    }
}

void BuildingControllerBase::Update() {
    if (FloatingText* number = m_Healthbar.Get()) {
        // Whole hit points, cut toward zero: 12.7 reads 12.
        number->UpdateText(std::to_string(static_cast<long long>(std::trunc(m_Health))));
    }
}

void BuildingControllerBase::TakeDamage(float _Damage) {
    if (m_HasFallen) {
        return; // an explosion and a blow in the same frame must not bring it down twice
    }
    m_Health -= _Damage;
    // Exactly 0 is lethal, while a building with 0.4 left still stands although its number reads
    // 0.
    if (m_Health <= 0.0f) {
        // Set before OnDeath, so that a hit arriving while the fall is being handled is ignored
        // too.
        m_HasFallen = true;
        OnDeath();
        SpawnEffect(m_VFXDestroyed, m_VFXDestroyedOffset, m_VFXDestroyedLifetime);
        return;
    }
    SpawnEffect(m_VFXHitTaken, m_VFXHitTakenOffset, m_VFXHitTakenLifetime);
    if (FlashEffect* flash = m_FlashEffect.Get()) {
        flash->PlayEffect();
    }
    if (FloatingIndicator* indicator = m_Indicator.Get()) {
        indicator->ActivateIndicator();
    }
}

void BuildingControllerBase::OnDeath() {
    DestroyObjectOf(m_Healthbar);
    DestroyObjectOf(m_Indicator);
    GetGameObject().SetActive(false);
    BuildingsManager* registry = BuildingsManager::instance.Get();
    if (registry == nullptr) {
        return;
    }
    // Has to come before the count. The object is only hidden, so its reference still counts as
    // live, and the last building would otherwise count itself and the battle would go on.
    registry->Remove(*this);
    if (registry->StandingCount() == 0) {
        if (GameManager* game = GameManager::instance.Get()) {
            game->EndBattle(false);
        }
    }
}

void BuildingControllerBase::SpawnEffect(const tw::Template<>& effect, glm::vec3 offset, float lifetime) {
    const tw::GameObject* source = effect.Root();
    if (source == nullptr) {
        return;
    }
    tw::Scene& scene = GetScene();
    // The offset is added in world axes and the rotation is identity, so a turned building does
    // not turn its effect. The copy is an object of its own, which lets the destruction effect
    // play after the building is hidden.
    tw::GameObject& copy =
        scene.Instantiate(*source, GetTransform().Position() + offset, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    scene.Destroy(copy, lifetime);
}

void BuildingControllerBase::Reflect(tw::TypeBuilder<BuildingControllerBase>& t) {
    t.Field("m_Health", &BuildingControllerBase::m_Health);
    t.Field("m_VFXHitTaken", &BuildingControllerBase::m_VFXHitTaken);
    t.Field("m_VFXHitTakenOffset", &BuildingControllerBase::m_VFXHitTakenOffset);
    t.Field("m_VFXHitTakenLifetime", &BuildingControllerBase::m_VFXHitTakenLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXDestroyed", &BuildingControllerBase::m_VFXDestroyed);
    t.Field("m_VFXDestroyedOffset", &BuildingControllerBase::m_VFXDestroyedOffset);
    t.Field("m_VFXDestroyedLifetime", &BuildingControllerBase::m_VFXDestroyedLifetime).Range(0.0, 3600.0);
    t.Field("m_HealthBarOffset", &BuildingControllerBase::m_HealthBarOffset);
    t.Field("m_FlashEffect", &BuildingControllerBase::m_FlashEffect);
    t.Field("m_Healthbar", &BuildingControllerBase::m_Healthbar);
    t.Field("m_Indicator", &BuildingControllerBase::m_Indicator);
    t.Field("m_HasFallen", &BuildingControllerBase::m_HasFallen);
}
