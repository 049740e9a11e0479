#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace tw {

// The back buffer of the current context as RGBA rows from the top, alpha forced opaque. Call after
// drawing and before swapping.
std::vector<std::uint8_t> ReadBackBuffer(glm::ivec2 size);

// Reads the back buffer and writes it as a PNG; false (with a log line) when it cannot be written.
bool WriteScreenshotPng(const std::string& path, glm::ivec2 size);

} // namespace tw
