#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <vector>

class EnemyBase;
class FloatingIndicator;

// In a battle, while no enemy is in view, an arrow at the screen's border points toward the enemy nearest
// to the leader, so that the last few are found. It is one of the HUD's off-screen arrows, made through the
// HUD's factory; it keeps its full colour while it shows and hides as soon as an enemy comes into view,
// outside a battle, or when no enemy is left.
class EnemyPointer : public tw::Component {
public:
    tw::Template<FloatingIndicator> m_PFPointer;
    // Seconds between two looks for the enemies on the field.
    float m_LookInterval = 0.25f;

    void Start() override;
    void Update() override;

    // The arrow, once made; none before the first frame or without a HUD.
    FloatingIndicator* Pointer() const;
    // Whether it points at something now.
    bool IsPointing() const;

    static void Reflect(tw::TypeBuilder<EnemyPointer>& t);

private:
    void Hide();

    tw::Ref<FloatingIndicator> m_Pointer;
    tw::BlockVector<tw::Ref<EnemyBase>>
        m_Enemies; // made anew with every scene load: room from the block lists
    float m_SinceLook = 0.0f;
};
