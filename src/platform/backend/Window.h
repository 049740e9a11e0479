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

    // Full screen is a borderless window over the whole display the window is on, so it needs no window
    // manager's help (a plain X server has none to honour the full-screen request); leaving it puts the
    // window back where and as large as it was.
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
    bool IsFullscreen() const { return m_Fullscreen; }

    SDL_Window* SdlWindow() const { return m_Window; }
    void* GlContext() const { return m_Context; }

private:
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_Fullscreen = false;
    // Where the window stood before it went full screen, in window points.
    glm::ivec2 m_WindowedPosition{0};
    glm::ivec2 m_WindowedSize{0};
};

} // namespace tw
