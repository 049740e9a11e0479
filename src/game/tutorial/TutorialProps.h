#pragma once

#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>

// One guided step: where its marker goes and how near the leader must come to reveal its building.
struct TutorialProps {
    // Filled in by the tutorial for the first three steps (the plot for sale, the plot, the base's produce).
    tw::Ref<tw::GameObject> m_Target;
    float m_ShowTargetDistance = 0.0f;
    // Beyond this distance the leader's arrow points at the target.
    float m_PlayerArrowDistance = 0.0f;
    // The marker arrow's place relative to the target.
    glm::vec3 m_TargetArrowOffset{0.0f};
    // Whether the step's building has come into view since the scene was loaded.
    bool bShowTarget = false;

    static void Reflect(tw::RecordBuilder<TutorialProps>& r);
};
