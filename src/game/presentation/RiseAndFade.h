#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>
#include <vector>

namespace tw {
class UIImage;
class UIText;
} // namespace tw

// A gains text's own motion: the element's content drifts up, easing out, and fades out over the last
// part of its life. It sits on a child of the element, since the element's own rectangle follows the
// world point every frame.
class RiseAndFade : public tw::Component {
public:
    // Design pixels travelled upward over the duration.
    float m_Rise = 60.0f;
    float m_Duration = 1.0f;
    // Fraction of the duration after which the fade begins.
    float m_FadeFrom = 0.5f;

    void Start() override;
    void Update() override;
    // Fully seen again: back to where the fade begins, keeping the height risen so far. Answers the
    // seconds of the motion already played.
    float Refresh();

    static void Reflect(tw::TypeBuilder<RiseAndFade>& t);

private:
    struct Faded {
        tw::Ref<tw::UIImage> image;
        tw::Ref<tw::UIText> text;
        tw::Color color;
        tw::Color outline;
    };
    void Apply();

    float m_Elapsed = 0.0f;
    glm::vec2 m_Start{0.0f};
    tw::BlockVector<Faded> m_Faded; // texts come and go: room from the block lists
};
