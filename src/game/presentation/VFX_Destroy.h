#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

// Removes the effect it sits on a fixed time after the effect's first frame.
class VFX_Destroy : public tw::Component {
public:
    float m_LifeTime = 1.0f;

    void Start() override;
    // Destroys the object with its children; also what the timer calls.
    void SelfDestroy();

    static void Reflect(tw::TypeBuilder<VFX_Destroy>& t);
};
