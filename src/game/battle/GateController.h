#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

// The passage from the home territory to the battle field. Solid while closed; the army's leader walking
// into its trigger volume opens it, and walking out of it on the battle side (at or beyond the solid gate's
// z) closes it behind the army and begins the battle. Sits on the object of its trigger volume.
class GateController : public tw::Component {
public:
    inline static tw::Ref<GateController> m_Instance;

    tw::Ref<tw::Collider> m_GateCollider;     // the solid gate, off while open
    tw::Ref<tw::GameObject> m_GateVisualOnly; // the closed doors, without collision
    // The marking of the trigger zone: hidden while open, and hidden or shown by Show. Not the trigger's own
    // object: hiding that would end the leader's stay without a word, and the gate would never close.
    tw::Ref<tw::GameObject> m_TriggerObj;
    tw::Ref<tw::Collider> m_Trigger;
    tw::Ref<tw::GameObject> m_ArrowObj; // shown while open
    tw::Ref<tw::GameObject> m_Info;

    void Awake() override;

    // True when the leader enters the trigger volume, false when it leaves it. Ignored during a battle.
    void OpenGate(bool _Status);
    // The closed doors are shown when false and hidden when true.
    void UpdateVisualOnlyGate(bool _Status);
    // Hides or shows the trigger, its marking and the info marker (the tutorial hides the gate until its
    // step).
    void Show(bool enable);

    static void Reflect(tw::TypeBuilder<GateController>& t);
};
