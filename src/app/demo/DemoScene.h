#pragma once

#include "platform/backend/VirtualJoystick.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/UiDrawData.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tw {

// A small stand-in for the home territory: farm plots, buildings, trees, an army that follows the
// joystick, coins and bursts of sparkles, with a HUD and world-anchored labels. It advances in fixed
// steps, so a screenshot after N frames is the same on every run.
class DemoScene {
public:
    DemoScene();

    void Step(float dt, glm::vec2 joystick);
    void BuildFrame(RenderFrame& frame) const;
    void BuildUi(UiDrawData& ui, const RenderFrame& frame, glm::vec2 drawableSize,
                 const JoystickVisual& joystick) const;

    // True on the step a sparkle burst went off, so the caller can play its sound.
    bool BurstFired() const { return m_BurstFired; }
    int CropCount() const { return m_CropCount; }

private:
    glm::vec3 TrailPoint(float distanceBack) const;
    float RandomUnit();

    float m_Time = 0.0f;
    glm::vec3 m_Leader{0.0f, 0.0f, 3.0f};
    float m_LeaderYaw = 0.0f;
    std::vector<glm::vec3> m_Trail;
    ParticleBurst m_Sparkles;
    ParticleBurst m_Leaves;
    float m_NextBurst = 0.25f;
    bool m_BurstFired = false;
    std::uint32_t m_RandomState = 12345u;
    int m_CropCount = 0;
    std::vector<DrawItem> m_Static;
};

} // namespace tw
