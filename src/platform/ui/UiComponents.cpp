/*
 * Exposes the UI component types to reflection, works out where an element's rectangle lies, and
 * runs and checks the bindings of buttons. Each Reflect lists the fields by name, and
 * RegisterUiTypes makes the types themselves known by name. Press looks its method up by name at
 * the moment of the tap and returns false when nothing can be called. ValidateButtons does the
 * same lookup ahead of time over template and scene trees and throws at the first binding that
 * does not resolve.
 */
#include "platform/ui/UiComponents.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"

namespace tw {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("m_Mode", &Canvas::m_Mode);
    t.Field("m_SortOrder", &Canvas::m_SortOrder);
    // The range leaves out zero, at which UiLayout would shrink a world canvas's elements to
    // nothing.
    t.Field("m_WorldScale", &Canvas::m_WorldScale).Range(0.0001, 10.0);
    t.Field("m_BlocksPointer", &Canvas::m_BlocksPointer);
}

// Finds the anchor points in the parent, then hangs the rectangle on them by its pivot. In a 200 x
// 100 parent at the origin the default fields give anchors at (100, 50), a size of 100 x 100, and
// so a rectangle from (50, 0) to (150, 100).
UiRect RectTransform::Place(const UiRect& parent) const {
    const glm::vec2 size = parent.Size();
    const glm::vec2 anchorMin = parent.min + size * m_AnchorMin;
    const glm::vec2 anchorMax = parent.min + size * m_AnchorMax;
    // With equal anchors m_SizeDelta is the whole size. With anchors apart it is added to the span
    // between them: anchors 0 and 1 across 200 with a delta of -20 give 180.
    const glm::vec2 rectSize = (anchorMax - anchorMin) + m_SizeDelta;
    // The pivot does two jobs: it picks the point between the anchors and, below, the point of the
    // rectangle that is laid on it.
    const glm::vec2 pivotPoint = anchorMin + (anchorMax - anchorMin) * m_Pivot + m_AnchoredPosition;
    UiRect r;
    r.min = pivotPoint - rectSize * m_Pivot;
    r.max = r.min + rectSize;
    return r;
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("m_AnchorMin", &RectTransform::m_AnchorMin);
    t.Field("m_AnchorMax", &RectTransform::m_AnchorMax);
    t.Field("m_Pivot", &RectTransform::m_Pivot);
    t.Field("m_AnchoredPosition", &RectTransform::m_AnchoredPosition);
    t.Field("m_SizeDelta", &RectTransform::m_SizeDelta);
}

void UIImage::Reflect(TypeBuilder<UIImage>& t) {
    t.Field("m_Color", &UIImage::m_Color);
    t.Field("m_Shape", &UIImage::m_Shape);
    t.Field("m_Icon", &UIImage::m_Icon);
    t.Field("m_CornerRadius", &UIImage::m_CornerRadius);
    t.Field("m_FillAmount", &UIImage::m_FillAmount).Range(0.0, 1.0);
    t.Field("m_FillDirection", &UIImage::m_FillDirection);
    t.Field("m_Background", &UIImage::m_Background);
    t.Field("m_OutlineColor", &UIImage::m_OutlineColor);
    t.Field("m_OutlineThickness", &UIImage::m_OutlineThickness);
    t.Field("m_IconRotation", &UIImage::m_IconRotation);
    t.Field("m_BlocksPointer", &UIImage::m_BlocksPointer);
}

void UIText::Reflect(TypeBuilder<UIText>& t) {
    t.Field("m_Text", &UIText::m_Text);
    t.Field("m_FontSize", &UIText::m_FontSize).Range(1.0, 400.0);
    t.Field("m_Color", &UIText::m_Color);
    t.Field("m_HAlign", &UIText::m_HAlign);
    t.Field("m_VAlign", &UIText::m_VAlign);
    t.Field("m_OutlineColor", &UIText::m_OutlineColor);
    t.Field("m_Shadow", &UIText::m_Shadow);
}

bool UIButton::Press() {
    if (!m_Interactable || !IsActiveAndEnabled()) {
        return false;
    }
    GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return false;
    }
    // Components are tried in their order on the target, and only the first one with a method of
    // this name is called.
    for (const auto& c : target->Components()) {
        if (const TypeInfo* type = c->GetTypeInfo()) {
            if (const MethodInfo* method = type->FindMethod(m_Method); method != nullptr) {
                method->call(*c, MethodArg{});
                return true;
            }
        }
    }
    return false;
}

void UIButton::Reflect(TypeBuilder<UIButton>& t) {
    t.Field("m_Target", &UIButton::m_Target);
    t.Field("m_Method", &UIButton::m_Method);
    t.Field("m_Interactable", &UIButton::m_Interactable);
    t.Field("m_PressedScale", &UIButton::m_PressedScale);
}

namespace {

// A template's button may leave its target to the copies placed in scenes.
void ValidateTree(const GameObject& object, const std::string& file, bool inTemplate) {
    // Only an unset target in a template is let through; a template button that names its target
    // is checked like one in a scene.
    if (const UIButton* button = object.GetComponent<UIButton>();
        button != nullptr && !(inTemplate && !button->m_Target)) {
        const GameObject* target = button->m_Target.Get();
        if (target == nullptr) {
            throw SceneDataError(file, object.Path(), "UIButton.m_Target", "a button needs a target object");
        }
        bool found = false;
        for (const auto& c : target->Components()) {
            const MethodInfo* method =
                c->GetTypeInfo() != nullptr ? c->GetTypeInfo()->FindMethod(button->m_Method) : nullptr;
            // A method of the right name that takes an argument does not count, because Press has
            // none to pass.
            found = found || (method != nullptr && method->parameter == MethodArg::Kind::None);
        }
        if (!found) {
            throw SceneDataError(file, object.Path(), "UIButton.m_Method",
                                 "no component of " + target->Path() + " has a method \"" + button->m_Method +
                                     "\" without arguments");
        }
    }
    // Children are visited whether or not they are active, so a button on a hidden panel is
    // checked too.
    for (const Transform* child : object.GetTransform().Children()) {
        ValidateTree(child->GetGameObject(), file, inTemplate);
    }
}

} // namespace

void ValidateButtons(const ContentLibrary& content) {
    for (const GameObject* root : content.TemplateRoots()) {
        ValidateTree(*root, content.FileOf(*root), true);
    }
    for (int i = 0; i < content.SceneCount(); ++i) {
        for (const GameObject* root : content.SceneRoots(i)) {
            ValidateTree(*root, content.FileOf(*root), false);
        }
    }
}

// There are no fields to list: UiLayout only asks whether the component is present on an object.
void JoystickArea::Reflect(TypeBuilder<JoystickArea>& /*t*/) {}

void RegisterUiTypes(TypeRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<RectTransform>("RectTransform");
    registry.Register<UIImage>("UIImage");
    registry.Register<UIText>("UIText");
    registry.Register<UIButton>("UIButton");
    registry.Register<JoystickArea>("JoystickArea");
}

} // namespace tw
