#pragma once

#include "platform/render/UiDrawData.h"

#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Splits text with <color=#RRGGBB> / <color=#RRGGBBAA> ... </color> tags (nested, case-insensitive name,
// optional quotes round the value) into runs. Anything that is not a well-formed tag stays in the text as
// typed, a </color> with nothing open included; a tag left open colours the rest of the text. Neighbouring
// runs of one colour merge and empty runs are dropped.
std::vector<TextRun> ParseRichText(std::string_view markup, glm::vec4 baseColor);
// The same, reusing the runs' storage.
void ParseRichText(std::string_view markup, glm::vec4 baseColor, std::vector<TextRun>& runs);

// The visible text without any tags.
std::string PlainText(const std::vector<TextRun>& runs);

} // namespace tw
