#pragma once

#include "app/session/GameSession.h"

#include <string>

namespace tw {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    // Write a screenshot after this many frames and exit (0: never).
    long screenshotAfterFrames = 0;
    std::string screenshotFile;
    // The corner readout of frames per second and CPU frame time (F3 toggles it).
    bool showFps = false;
};

// The game in a window: SDL input and window, the OpenGL renderer, the UI drawn with Dear ImGui, sound and
// rumble. Losing focus pauses the game (the game saves then); coming back shows "tap to continue".
int RunWindowed(SessionOptions session, const WindowOptions& window);

} // namespace tw
