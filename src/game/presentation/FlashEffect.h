#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/graphics/GraphicsComponents.h"

// Tints a renderer toward a flash colour and back when its owner is hit.
class FlashEffect : public tw::Component {
public:
    // None disables the flash.
    tw::Ref<tw::MeshRenderer> m_Renderer;
    tw::Color m_FlashColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Each half of the flash: toward the flash colour, and back.
    float m_FlashTime = 1.0f;

    void Start() override;
    // A flash already running carries on: both write the colour, and the one ending last restores it.
    void PlayEffect();

    tw::Routine IE_Flash();
    tw::Color GetDefaultColor() const { return m_DefaultColor; }

    static void Reflect(tw::TypeBuilder<FlashEffect>& t);

private:
    // The renderer's own colour, read at the first frame.
    tw::Color m_DefaultColor{0.0f, 0.0f, 0.0f, 0.0f};
};
