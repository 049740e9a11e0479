/*
 * Hides the beacon at the start, then waits each frame until the recruit reports that it has hit
 * the ground. The first frame after that turns the object upright and shows the beacon. From then
 * on one clock drives both the spin of the beacon and the bob of the marker.
 */
#include "game/presentation/RecruitBeacon.h"

#include "game/farming/PlayerPickupObject.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace {

// The turn about the vertical axis alone: a recruit that landed tilted stands up straight, facing the
// way it looked.
glm::quat Upright(const tw::Transform& transform) {
    const glm::vec3 forward = transform.Forward();
    // The y part is ignored, which removes the pitch. A forward of (1, 0, 0) gives a yaw of 90
    // degrees.
    const float yaw = std::atan2(forward.x, forward.z);
    return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

void RecruitBeacon::Start() {
    if (tw::GameObject* beacon = m_Beacon.Get()) {
        beacon->SetActive(false);
    }
    // Read once, before any bobbing: Update sets the height from this middle, so the offsets don't
    // add up.
    if (const tw::GameObject* marker = m_Marker.Get()) {
        m_MarkerHeight = marker->GetTransform().LocalPosition().y;
    }
}

void RecruitBeacon::Update() {
    const PlayerPickupObject* recruit = m_Recruit.Get();
    tw::GameObject* beacon = m_Beacon.Get();
    if (recruit == nullptr || beacon == nullptr || !recruit->m_HasHitGround) {
        return;
    }
    tw::Transform& root = GetTransform();
    if (!m_Landed) {
        m_Landed = true;
        root.SetRotation(Upright(root));
        beacon->SetActive(true);
    }
    // Runs from the landing on: with the default speed the beacon has made a quarter turn after
    // one second.
    m_Elapsed += GetEngine().GetTime().frameDeltaTime;
    // Level on the ground whichever way the recruit turns to face the leader.
    beacon->GetTransform().SetRotation(
        glm::angleAxis(glm::radians(m_SpinSpeed * m_Elapsed), glm::vec3(0.0f, 1.0f, 0.0f)));
    if (tw::GameObject* marker = m_Marker.Get()) {
        glm::vec3 p = marker->GetTransform().LocalPosition();
        p.y = m_MarkerHeight + m_BobHeight * std::sin(m_BobSpeed * m_Elapsed);
        marker->GetTransform().SetLocalPosition(p);
    }
}

void RecruitBeacon::Reflect(tw::TypeBuilder<RecruitBeacon>& t) {
    t.Field("m_Recruit", &RecruitBeacon::m_Recruit);
    t.Field("m_Beacon", &RecruitBeacon::m_Beacon);
    t.Field("m_Marker", &RecruitBeacon::m_Marker);
    t.Field("m_SpinSpeed", &RecruitBeacon::m_SpinSpeed);
    t.Field("m_BobHeight", &RecruitBeacon::m_BobHeight);
    t.Field("m_BobSpeed", &RecruitBeacon::m_BobSpeed);
}
