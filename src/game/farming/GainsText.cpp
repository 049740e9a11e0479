#include "game/farming/GainsText.h"

#include "game/presentation/GameUIController.h"

void ShowGainsText(tw::Template<FloatingGainsText> GameUIController::*which, glm::vec3 at,
                   std::optional<int> amount) {
    GameUIController* ui = GameUIController::instance.Get();
    if (ui == nullptr) {
        return;
    }
    FloatingGainsText* text = ui->CreateFloatingGainsText(ui->*which);
    if (text == nullptr) {
        return;
    }
    text->m_StartingPoint = at;
    if (amount) {
        text->UpdateTxtCount(*amount);
    }
}
