#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

class PlayerPickupObject;

// What makes a recruit on the field read as something to pick up rather than a fallen soldier: once it has
// landed it stands upright (it leaves the cannon pitched along the barrel), a golden ring turns on the
// ground round its feet and a marker bobs over its head, until a character takes it into the army.
class RecruitBeacon : public tw::Component {
public:
    tw::Ref<PlayerPickupObject> m_Recruit;
    // The ring and the marker: hidden until the recruit has landed.
    tw::Ref<tw::GameObject> m_Beacon;
    // Bobs up and down under the beacon.
    tw::Ref<tw::GameObject> m_Marker;
    float m_SpinSpeed = 90.0f; // degrees a second
    float m_BobHeight = 0.15f;
    float m_BobSpeed = 4.0f; // radians a second

    void Start() override;
    void Update() override;

    static void Reflect(tw::TypeBuilder<RecruitBeacon>& t);

private:
    bool m_Landed = false;
    float m_MarkerHeight = 0.0f;
    float m_Elapsed = 0.0f;
};
