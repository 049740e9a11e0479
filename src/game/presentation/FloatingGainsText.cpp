/*
 * Runs a gain label from waking to removal: Awake schedules Die, each update projects the starting
 * point afresh, and Die destroys the whole game object.
 */
#include "game/presentation/FloatingGainsText.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/text/NumberText.h"

void FloatingGainsText::Awake() {
    Invoke<&FloatingGainsText::Die>(m_LifeTime);
}

void FloatingGainsText::UpdateCameraPos() {
    const std::optional<glm::vec3> screen = WorldToScreenPoint(m_StartingPoint);
    // The offset is added after projection, so it keeps its pixel size at any distance; without a
    // projection the text waits at FAR_AWAY.
    SetPosition(screen ? *screen + m_Offset : FAR_AWAY);
}

void FloatingGainsText::Die() {
    GetScene().Destroy(GetGameObject());
}

void FloatingGainsText::UpdateTxtCount(int _Amount) {
    if (tw::UIText* text = m_TxtAmount.Get()) {
        text->SetText("+" + tw::FormatInt(_Amount));
    }
}

void FloatingGainsText::Reflect(tw::TypeBuilder<FloatingGainsText>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_LifeTime", &FloatingGainsText::m_LifeTime).Range(0.0, 3600.0);
    t.Field("m_TxtAmount", &FloatingGainsText::m_TxtAmount);
    t.Field("m_StartingPoint", &FloatingGainsText::m_StartingPoint);
}
