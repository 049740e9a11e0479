#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/ui/UiComponents.h"

#include <string>
#include <string_view>

namespace tw {
enum class StoreNotice;
}

// The HUD's small notice about stored progress ("Progress could not be saved" and the like): shown for a
// few seconds whenever the store leaves a notice, over the game and without taking taps. Sits on an
// object that stays active; m_Panel is what shows and hides.
class SaveNotice : public tw::Component {
public:
    tw::Ref<tw::GameObject> m_Panel;
    tw::Ref<tw::UIText> m_Text;
    // Real seconds, so a notice shown just before a pause is still there after it.
    float m_Duration = 4.0f;

    static constexpr std::string_view SAVE_FAILED_TEXT = "Progress could not be saved";
    static constexpr std::string_view DAMAGED_TEXT = "Save was damaged: starting fresh";
    static constexpr std::string_view READ_ONLY_TEXT = "Save is read-only: not saving";
    static constexpr std::string_view UNAVAILABLE_TEXT = "Progress cannot be saved";
    static constexpr std::string_view SAVE_MISSING_TEXT = "Save not found: starting fresh";
    static std::string_view TextOf(tw::StoreNotice notice);

    void Start() override;
    void Update() override;
    void Show(std::string_view text);
    bool IsShown() const;
    std::string ShownText() const;

    tw::Routine IE_Hide(float seconds);

    static void Reflect(tw::TypeBuilder<SaveNotice>& t);
};
