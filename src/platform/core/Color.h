#pragma once

#include <glm/vec4.hpp>

namespace tw {

// A colour as four floats in 0..1. Scene data writes it as "#RRGGBB", "#RRGGBBAA" or [r, g, b, a].
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(glm::vec4 v) { return {v.r, v.g, v.b, v.a}; }
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace tw
