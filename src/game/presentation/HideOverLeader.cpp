/*
 * Each frame, tests whether the army's leader stands within a ground rectangle around the object
 * and, when the answer changes, switches the mesh renderers of the listed parts off or on.
 */
#include "game/presentation/HideOverLeader.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"

#include <vector>

void HideOverLeader::LateUpdate() {
    const PlayerController* army = PlayerController::instance.Get();
    const CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
    bool inside = false;
    if (leader != nullptr) {
        const glm::vec3 d = leader->GetTransform().Position() - GetTransform().Position();
        // The corners' y is compared with z, and height is ignored. With the default area, an
        // object at x = 10 hides for x from 9 to 11, edges included.
        inside = d.x >= m_AreaMin.x && d.x <= m_AreaMax.x && d.z >= m_AreaMin.y && d.z <= m_AreaMax.y;
    }
    // Renderers are gathered only on entering or leaving. No leader counts as outside, so hidden
    // parts return.
    if (inside == m_Hidden) {
        return;
    }
    m_Hidden = inside;
    // The renderers only: the parts stay active, so what runs on them (a hit flash) runs on unseen.
    tw::BlockVector<tw::MeshRenderer*> renderers;
    for (const tw::Ref<tw::GameObject>& ref : m_Parts) {
        if (tw::GameObject* part = ref.Get()) {
            part->GetComponentsInChildren(renderers, true);
            for (tw::MeshRenderer* renderer : renderers) {
                renderer->SetEnabled(!inside);
            }
        }
    }
}

void HideOverLeader::Reflect(tw::TypeBuilder<HideOverLeader>& t) {
    t.Field("m_Parts", &HideOverLeader::m_Parts);
    t.Field("m_AreaMin", &HideOverLeader::m_AreaMin);
    t.Field("m_AreaMax", &HideOverLeader::m_AreaMax);
}
