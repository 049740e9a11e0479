#pragma once

#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// How the camera follows the army in one game phase.
struct CameraSettings {
    // Camera position minus the followed position.
    glm::vec3 m_CameraOffset{0.0f};
    // Army size per zoom step; 0 turns zooming off.
    int m_DistanceIncrementOverSnakeCount = 5;
    // Height added per zoom step, and the most that zoom can add.
    float m_DistanceIncrement = 1.0f;
    float m_MaxZoomIncrement = 5.0f;
    // Interpolation factor per second.
    float m_CameraDampening = 5.0f;
    // The ground area (x, z) the view may show.
    glm::vec2 m_MinBounds{0.0f};
    glm::vec2 m_MaxBounds{0.0f};

    static void Reflect(tw::RecordBuilder<CameraSettings>& r) {
        r.Field("m_CameraOffset", &CameraSettings::m_CameraOffset);
        r.Field("m_DistanceIncrementOverSnakeCount", &CameraSettings::m_DistanceIncrementOverSnakeCount)
            .Range(0, 100000);
        r.Field("m_DistanceIncrement", &CameraSettings::m_DistanceIncrement);
        r.Field("m_MaxZoomIncrement", &CameraSettings::m_MaxZoomIncrement);
        r.Field("m_CameraDampening", &CameraSettings::m_CameraDampening).Range(0, 1000);
        r.Field("m_MinBounds", &CameraSettings::m_MinBounds);
        r.Field("m_MaxBounds", &CameraSettings::m_MaxBounds);
    }
};
