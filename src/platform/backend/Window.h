#pragma once

#include <glm/vec2.hpp>
#include <string>

struct SDL_Window;

namespace tw {

struct WindowSettings {
    std::string title = "Tarnwick";
    // Window points; the portrait phone shape by default.
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool vsync = true;
};

// An SDL window with an OpenGL 3.3 core context current on the calling thread. Throws
// std::runtime_error when no such window can be made.
class Window {
public:
    explicit Window(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SwapBuffers();
    // The framebuffer in pixels, which on high-DPI screens is larger than the window in points.
    glm::ivec2 DrawableSize() const;
    glm::ivec2 WindowSize() const;

    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
    bool IsFullscreen() const;

    SDL_Window* SdlWindow() const { return m_Window; }
    void* GlContext() const { return m_Context; }

private:
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
};

} // namespace tw
