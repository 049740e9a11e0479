#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/ui/UiComponents.h"

#include <glm/vec3.hpp>

// The arrow at the screen's border that points toward a building under attack. It shows only while the
// building is outside the screen's inner border; each hit restores full opacity and it then fades out.
class FloatingIndicator : public FloatingUIBase {
public:
    // Width of the screen's border, in screen pixels.
    float m_BorderSize = 0.0f;
    float m_AngleOffset = -270.0f;
    float m_RotationDampening = 5.0f;
    float m_AlphaFadeRate = 0.0f;
    tw::Ref<tw::UIImage> m_Image;

    void Update() override;
    // Pinned to the border toward the target while the target is off screen; hidden while it is on.
    void UpdateCameraPos() override;

    // Full opacity, shown: a building calls it at every hit.
    void ActivateIndicator();
    // Within the border lines (a point on a line counts as within).
    bool IsWithinBound(glm::vec3 _Point) const;
    glm::vec3 ClampPostion(glm::vec3 _Point) const;
    // Turns toward the direction from the leader to the target.
    void RotateIndicator();
    // Eases the rotation about the screen axis toward _Degrees, the shorter way round.
    void RotateIndicator(float _Degrees);
    void CheckForAlpha();

    // The rotation about the screen axis, degrees counter-clockwise in (-180, 180].
    float GetRotation() const;

    static void Reflect(tw::TypeBuilder<FloatingIndicator>& t);

private:
    void SetRotation(float degrees);
};
