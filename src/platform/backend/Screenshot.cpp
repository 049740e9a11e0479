/*
 * Copies the back buffer into memory, flips it upright and makes it opaque, then saves it as a
 * PNG. An empty pixel buffer is how the read tells the writer that the size was unusable.
 */
#include "platform/backend/Screenshot.h"

#include "platform/backend/Gl.h"

#include <cstring>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

namespace tw {

std::vector<std::uint8_t> ReadBackBuffer(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) {
        return {};
    }
    const auto width = static_cast<std::size_t>(size.x);
    const auto height = static_cast<std::size_t>(size.y);
    const std::size_t stride = width * 4;
    std::vector<std::uint8_t> bottomUp(stride * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be exactly width * 4 bytes apart: with an alignment of 8, an odd width would add 4
    // bytes per row and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's rows start at the bottom; images start at the top.
    std::vector<std::uint8_t> pixels(bottomUp.size());
    // With height 3, rows 0, 1 and 2 are copied from rows 2, 1 and 0.
    for (std::size_t row = 0; row < height; ++row) {
        std::memcpy(pixels.data() + row * stride, bottomUp.data() + (height - 1 - row) * stride, stride);
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return pixels;
}

bool WriteScreenshotPng(const std::string& path, glm::ivec2 size) {
    const std::vector<std::uint8_t> pixels = ReadBackBuffer(size);
    if (pixels.empty()) {
        spdlog::warn("screenshot: nothing to read at {}x{}", size.x, size.y);
        return false;
    }
    if (stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) == 0) {
        spdlog::warn("screenshot: could not write {}", path);
        return false;
    }
    return true;
}

} // namespace tw
