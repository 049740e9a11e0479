#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>

namespace tw {
class GameObject;
}

// After the tutorial, a soft hint: when the player has let the army stand for m_IdleSeconds while
// gathering and the coins buy something, the marker stands over the nearest place to buy it (the plot for
// sale, the barracks, the main base's porch or the farm panel's zone) until the army moves again. Only for
// a player at the screen: scripted and headless runs go without (Services::playerHints).
class IdleHint : public tw::Component {
public:
    tw::Ref<tw::GameObject> m_Marker;
    float m_IdleSeconds = 15.0f;
    // The marker over its place, in world units.
    glm::vec3 m_MarkerOffset{0.0f, 3.8f, 0.0f};
    tw::Ref<tw::GameObject> m_BarracksZone;
    tw::Ref<tw::GameObject> m_MainBaseZone;
    tw::Ref<tw::GameObject> m_FarmUpgradeZone;

    void Start() override;
    void Update() override;
    // The nearest place whose purchase the coins cover now, or none.
    tw::GameObject* NearestAffordable(glm::vec3 from) const;
    bool IsShowing() const { return m_Showing; }

    static void Reflect(tw::TypeBuilder<IdleHint>& t);

private:
    void Show(tw::GameObject* at);
    float m_Idle = 0.0f;
    bool m_Showing = false;
};
