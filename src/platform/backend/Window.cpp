/*
 * Owns the SDL window, its OpenGL context and a hold on the SDL subsystems they need. The
 * constructor acquires them in that dependency order, subsystems, window, then context, and the
 * destructor lets go in reverse. A failure part way undoes the earlier steps by hand before
 * throwing, since a destructor does not run for an object whose constructor threw. Full screen is
 * done by moving and resizing the same window, so the context carries on unchanged.
 */
#include "platform/backend/Window.h"

#include "platform/backend/Gl.h"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <string>

namespace tw {

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

} // namespace

Window::Window(const WindowSettings& settings) {
    // "0" leaves high-DPI drawing on; it works together with the ALLOW_HIGHDPI window flag below.
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SUBSYSTEMS) != 0) {
        throw std::runtime_error(std::string("SDL video init failed: ") + SDL_GetError());
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2 is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // macOS gives out a core profile context only when it is forward compatible.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    // SDL reads these attributes when it creates the window and the context, so they all have to
    // be set before either exists.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Multisampling happens in the renderer's own framebuffer, so the window needs none.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m_Window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                settings.width, settings.height, flags);
    if (m_Window == nullptr) {
        // Copied before the cleanup, whose own SDL calls could replace the message.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SUBSYSTEMS);
        throw std::runtime_error("window creation failed: " + error);
    }
    m_Context = SDL_GL_CreateContext(m_Window);
    if (m_Context == nullptr) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SUBSYSTEMS);
        throw std::runtime_error(std::string(OPENGL_ES ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                                 " context failed: " + error);
    }
    // The swap interval and the glGetString calls below act on the current context, so this comes
    // first.
    SDL_GL_MakeCurrent(m_Window, m_Context);
#ifndef __EMSCRIPTEN__
    // In the browser the page's animation frames set the pace.
    if (settings.vsync && SDL_GL_SetSwapInterval(1) != 0) {
        // Not fatal: the window goes on without vsync.
        spdlog::debug("window: vsync unavailable ({})", SDL_GetError());
    } else if (!settings.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
#endif
    spdlog::debug("window: {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Done last because it needs a finished window. If no display is found it only warns, and the
    // window stays as created.
    if (settings.fullscreen) {
        SetFullscreen(true);
    }
}

Window::~Window() {
    SDL_GL_DeleteContext(m_Context);
    SDL_DestroyWindow(m_Window);
    // SDL counts subsystem inits, so this gives back only this window's share and leaves them
    // running for any other holder.
    SDL_QuitSubSystem(SUBSYSTEMS);
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(m_Window);
}

glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 size(0);
    SDL_GL_GetDrawableSize(m_Window, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::WindowSize() const {
    glm::ivec2 size(0);
    SDL_GetWindowSize(m_Window, &size.x, &size.y);
    return size;
}

void Window::SetFullscreen(bool fullscreen) {
    // Besides saving work, this protects the saved placement: a second request for full screen
    // would otherwise record the display-filling size as the one to return to.
    if (fullscreen == m_Fullscreen) {
        return;
    }
    if (fullscreen) {
        SDL_Rect display{0, 0, 0, 0};
        const int index = SDL_GetWindowDisplayIndex(m_Window);
        // A negative index means SDL could not tell which display holds the window, so the first
        // one is used.
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0 || display.w <= 0 || display.h <= 0) {
            spdlog::warn("window: no display to fill ({})", SDL_GetError());
            // m_Fullscreen is still false here, so a later call can try again.
            return;
        }
        // Must be read before the border, position and size change below.
        SDL_GetWindowPosition(m_Window, &m_WindowedPosition.x, &m_WindowedPosition.y);
        SDL_GetWindowSize(m_Window, &m_WindowedSize.x, &m_WindowedSize.y);
        SDL_SetWindowBordered(m_Window, SDL_FALSE);
        // Display bounds are in desktop coordinates, so on a second screen that starts at x = 1920
        // the window moves to 1920 rather than 0.
        SDL_SetWindowPosition(m_Window, display.x, display.y);
        SDL_SetWindowSize(m_Window, display.w, display.h);
        SDL_RaiseWindow(m_Window);
    } else {
        // The border comes back first because the saved size and position were taken with it on.
        SDL_SetWindowBordered(m_Window, SDL_TRUE);
        SDL_SetWindowSize(m_Window, m_WindowedSize.x, m_WindowedSize.y);
        SDL_SetWindowPosition(m_Window, m_WindowedPosition.x, m_WindowedPosition.y);
    }
    m_Fullscreen = fullscreen;
}

} // namespace tw
