#pragma once

#include "game/presentation/FloatingGainsText.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>
#include <optional>

class GameUIController;

// A rising "+N" from one of the HUD's gains templates, over the world point where something was gained.
// Without an amount the template's own text stays (the army-full notice). A target and an offset, when
// given, replace the template's. A gain that follows the same template's last one at the same place
// within a moment adds to that text's total instead of stacking a text of its own. Nothing without a HUD.
void ShowGainsText(tw::Template<FloatingGainsText> GameUIController::*which, glm::vec3 at,
                   std::optional<int> amount, tw::GameObject* target = nullptr,
                   std::optional<glm::vec3> offset = std::nullopt);
