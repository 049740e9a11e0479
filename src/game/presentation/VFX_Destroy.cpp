/*
 * Start sets a timer for m_LifeTime, and SelfDestroy, also registered by name in Reflect, then
 * removes the whole object through the scene.
 */
#include "game/presentation/VFX_Destroy.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

void VFX_Destroy::Start() {
    Invoke<&VFX_Destroy::SelfDestroy>(m_LifeTime);
}

void VFX_Destroy::SelfDestroy() {
    GetScene().Destroy(GetGameObject());
}

void VFX_Destroy::Reflect(tw::TypeBuilder<VFX_Destroy>& t) {
    t.Field("m_LifeTime", &VFX_Destroy::m_LifeTime).Range(0.0, 3600.0);
    t.Method("SelfDestroy", &VFX_Destroy::SelfDestroy);
}
