#include "game/farming/GainsText.h"

#include "game/presentation/GameUIController.h"

void ShowGainsText(tw::Template<FloatingGainsText> GameUIController::*which, glm::vec3 at,
                   std::optional<int> amount, tw::GameObject* target, std::optional<glm::vec3> offset) {
    GameUIController* ui = GameUIController::instance.Get();
    if (ui == nullptr) {
        return;
    }
    // A gain close on the heels of the last one at the same place adds to its rising total.
    if (amount) {
        if (FloatingGainsText* recent = ui->RecentGainsText(ui->*which, at)) {
            recent->AddToTotal(*amount);
            return;
        }
    }
    FloatingGainsText* text = ui->CreateFloatingGainsText(ui->*which);
    if (text == nullptr) {
        return;
    }
    ui->RememberGainsText(ui->*which, *text);
    text->m_StartingPoint = at;
    if (target != nullptr) {
        text->m_Target = target;
    }
    if (offset) {
        text->m_Offset = *offset;
    }
    if (amount) {
        text->UpdateTxtCount(*amount);
    }
}
