/*
 * Keeps a gain's number over a fixed world point until its scheduled Die destroys the object.
 * Awake starts the lifetime, and AddToTotal raises the number and replaces the pending Die with a
 * later one.
 */
#include "game/presentation/FloatingGainsText.h"

#include "game/presentation/RiseAndFade.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <climits>
#include <vector>

void FloatingGainsText::Awake() {
    Invoke<&FloatingGainsText::Die>(m_LifeTime);
    m_LastGainAt = GetEngine().GetTime().time;
}

void FloatingGainsText::UpdateCameraPos() {
    // There is no point without a camera or behind it, and the text then waits out of sight.
    const std::optional<glm::vec3> screen = WorldToScreenPoint(m_StartingPoint);
    SetPosition(screen ? *screen + m_Offset : FAR_AWAY);
}

void FloatingGainsText::Die() {
    GetScene().Destroy(GetGameObject());
}

void FloatingGainsText::UpdateTxtCount(int _Amount) {
    // Setting the amount replaces the total and leaves the lifetime and the time of the last gain
    // alone.
    m_HasAmount = true;
    m_Total = _Amount;
    if (tw::UIText* text = m_TxtAmount.Get()) {
        text->SetText("+" + tw::FormatInt(_Amount));
    }
}

void FloatingGainsText::AddToTotal(int _Amount) {
    // Saturating: a long stream of gains never wraps round to a negative total.
    const long long total = static_cast<long long>(m_Total) + _Amount;
    UpdateTxtCount(static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX)));
    m_LastGainAt = GetEngine().GetTime().time;
    double shownFor = 0.0;
    tw::BlockVector<RiseAndFade*> motions;
    GetGameObject().GetComponentsInChildren(motions, true);
    for (RiseAndFade* motion : motions) {
        // The motion furthest along counts: with a lifetime of 2 and results of 0.2 and 0.5, Die
        // comes in 1.5 seconds.
        shownFor = std::max(shownFor, static_cast<double>(motion->Refresh()));
    }
    // Without this the earlier Die would still remove the text at its old time.
    CancelInvoke<&FloatingGainsText::Die>();
    Invoke<&FloatingGainsText::Die>(std::max(0.0, static_cast<double>(m_LifeTime) - shownFor));
}

double FloatingGainsText::SinceLastGain() const {
    return GetEngine().GetTime().time - m_LastGainAt;
}

void FloatingGainsText::Reflect(tw::TypeBuilder<FloatingGainsText>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_LifeTime", &FloatingGainsText::m_LifeTime).Range(0.0, 3600.0);
    t.Field("m_TxtAmount", &FloatingGainsText::m_TxtAmount);
    t.Field("m_StartingPoint", &FloatingGainsText::m_StartingPoint);
}
