/*
 * Connects a component to its game object, scene and scheduler. Calls travel from the component
 * through m_GameObject to the scene, so that pointer must be set before any of these methods run,
 * as none checks it. Routines and delayed calls are handed to the scene's scheduler, identified by
 * component and key.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tw {

Transform& Component::GetTransform() const {
    return m_GameObject->GetTransform();
}
Scene& Component::GetScene() const {
    return m_GameObject->GetScene();
}
Engine& Component::GetEngine() const {
    return GetScene().GetEngine();
}

bool Component::IsActiveAndEnabled() const {
    return m_Enabled && !m_Destroying && m_GameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) {
        return;
    }
    // The flag is stored even when the scene is not told, so a change made before Awake or on an
    // inactive object is remembered.
    m_Enabled = enabled;
    Scene& scene = GetScene();
    if (!scene.IsLive() || !m_Awoken || !m_GameObject->ActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        scene.Enable(*this);
    } else {
        scene.Disable(*this);
    }
}

// Ignores m_Enabled, so a disabled component on an active object can still start routines.
// StartCoroutine asks this before it calls the routine's method.
bool Component::CanStartRoutine() const {
    return GetScene().IsLive() && !m_Destroying && m_GameObject->ActiveInHierarchy();
}

void Component::StartRoutine(const void* key, Routine routine) {
    GetScene().GetScheduler().Start(*this, key, std::move(routine));
}

void Component::StopRoutine(const void* key) {
    GetScene().GetScheduler().Stop(*this, key);
}
void Component::StopAllCoroutines() {
    GetScene().GetScheduler().StopAll(*this);
}
bool Component::RoutineRunning(const void* key) const {
    return GetScene().GetScheduler().IsRunning(*this, key);
}

void Component::ScheduleCall(const void* key, void (*call)(Component&), double delay, double repeatRate) {
    // Unlike CanStartRoutine, this does not require an active object.
    if (!GetScene().IsLive() || m_Destroying) {
        return;
    }
    GetScene().GetScheduler().Invoke(*this, key, call, delay, repeatRate);
}

bool Component::InvokePending(const void* key) const {
    return GetScene().GetScheduler().IsInvoking(*this, key);
}
void Component::CancelCall(const void* key) {
    GetScene().GetScheduler().CancelInvoke(*this, key);
}

} // namespace tw
