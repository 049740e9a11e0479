#pragma once

#include "platform/render/UiDrawData.h"

#include <glm/vec2.hpp>

namespace tw {

// Every UI primitive and icon at a readable size, for looking over the UI drawing by eye.
void BuildUiGallery(UiDrawData& ui, glm::vec2 drawableSize, float time);

} // namespace tw
