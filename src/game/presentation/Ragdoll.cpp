/*
 * Puts a copy of a template where a component stands, pushes its rigid body once and leaves its
 * removal to the scene's timer, so the caller gets no handle to it.
 */
#include "game/presentation/Ragdoll.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

void SpawnRagdoll(tw::Component& owner, const tw::Template<>& ragdoll, glm::vec3 scale, glm::vec3 forceDir,
                  glm::vec2 forceRange, double lifetime) {
    const tw::GameObject* source = ragdoll.Root();
    if (source == nullptr) {
        return;
    }
    const tw::Transform& transform = owner.GetTransform();
    tw::Scene& scene = owner.GetScene();
    tw::GameObject& body = scene.Instantiate(*source, transform.Position(), transform.Rotation());
    body.GetTransform().SetLocalScale(scale);
    // The search covers the copy's children too. A copy without a rigid body gets no push but
    // still expires.
    if (tw::Rigidbody* rigidbody = body.GetComponentInChildren<tw::Rigidbody>(true)) {
        rigidbody->AddImpulse(forceDir * owner.GetEngine().GetRandom().Range(forceRange.x, forceRange.y));
    }
    scene.Destroy(body, lifetime);
}
