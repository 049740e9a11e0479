#include "game/farming/GainsText.h"

#include "game/presentation/GameUIController.h"

void ShowGainsText(tw::Template<FloatingUIBase> GameUIController::*which, glm::vec3 at,
                   std::optional<int> amount, tw::GameObject* target, std::optional<glm::vec3> offset) {
    GameUIController* ui = GameUIController::instance.Get();
    if (ui == nullptr) {
        return;
    }
    FloatingUIBase* text = ui->CreateFloatingGainsText(ui->*which);
    if (text == nullptr) {
        return;
    }
    if (target != nullptr) {
        text->m_Target = target;
    }
    if (offset) {
        text->m_Offset = *offset;
    }
    // The starting point and the number go through FloatingGainsText once that kind is in.
    (void)at;
    (void)amount;
}
