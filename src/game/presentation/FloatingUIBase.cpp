#include "game/presentation/FloatingUIBase.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/render/UiDrawData.h"
#include "platform/ui/UiComponents.h"

#include <glm/common.hpp>

void FloatingUIBase::Awake() {
    SetPosition(FAR_AWAY);
}

void FloatingUIBase::Update() {
    UpdateCameraPos();
}

void FloatingUIBase::UpdateCameraPos() {
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return;
    }
    // Behind the camera there is nothing to point at: out of sight rather than mirrored onto the screen.
    SetPosition(WorldToScreenPoint(target->GetTransform().Position() + m_Offset).value_or(FAR_AWAY));
}

glm::vec2 FloatingUIBase::ScreenSize() const {
    // The screen layer is laid out at the window's shape scaled to the design height, so projecting into
    // that size puts an element over its object whatever the window's size or aspect.
    const glm::vec2 pixels = glm::max(GetEngine().ScreenSize(), glm::vec2(1.0f));
    return pixels / tw::UiScaleForHeight(pixels.y);
}

std::optional<glm::vec3> FloatingUIBase::WorldToScreenPoint(glm::vec3 world) const {
    const tw::Camera* camera = MainCamera();
    if (camera == nullptr) {
        return std::nullopt;
    }
    const glm::vec2 screen = ScreenSize();
    const std::optional<glm::vec3> p = camera->View().WorldToScreen(world, screen);
    if (!p) {
        return std::nullopt;
    }
    return glm::vec3(p->x, screen.y - p->y, p->z);
}

bool FloatingUIBase::OnScreenLayer() const {
    const tw::Canvas* canvas = GetGameObject().GetComponentInParent<tw::Canvas>();
    return canvas == nullptr || canvas->m_Mode == tw::CanvasMode::Screen;
}

glm::vec3 FloatingUIBase::GetPosition() const {
    return OnScreenLayer() ? GetTransform().LocalPosition() : GetTransform().Position();
}

void FloatingUIBase::SetPosition(glm::vec3 position) {
    if (!OnScreenLayer()) {
        GetTransform().SetPosition(position);
        return;
    }
    // The screen layer draws by rectangles: pin the element's pivot to the point, measured from the
    // bottom-left corner (design pixels run y down).
    GetTransform().SetLocalPosition(position);
    if (tw::RectTransform* rect = GetGameObject().GetComponent<tw::RectTransform>()) {
        rect->m_AnchorMin = glm::vec2(0.0f, 1.0f);
        rect->m_AnchorMax = glm::vec2(0.0f, 1.0f);
        rect->m_AnchoredPosition = glm::vec2(position.x, -position.y);
    }
}

tw::Camera* FloatingUIBase::MainCamera() const {
    tw::Camera* camera = m_Camera.Get();
    if (camera == nullptr || !camera->IsEnabled()) {
        camera = tw::Camera::Main(GetScene());
        m_Camera = camera;
    }
    return camera;
}

void FloatingUIBase::Reflect(tw::TypeBuilder<FloatingUIBase>& t) {
    t.Field("m_Offset", &FloatingUIBase::m_Offset);
    t.Field("m_Target", &FloatingUIBase::m_Target);
}
