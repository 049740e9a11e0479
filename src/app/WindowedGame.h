#pragma once

#include "app/session/GameSession.h"

#include <filesystem>
#include <string>

namespace tw {

class ScriptedInput;

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    // Write a screenshot after this many frames and exit (0: never).
    long screenshotAfterFrames = 0;
    std::string screenshotFile;
    // The corner readout of frames per second and CPU frame time (F3 toggles it).
    bool showFps = false;
    // Plays this recording back instead of the player's input (space pauses, 1-4 pick 1x, 2x, 4x, 8x).
    std::filesystem::path replay;
    // Drives the window with a script of mouse events (tests); its frame time replaces the measured one.
    ScriptedInput* script = nullptr;
};

// The game in a window: SDL input and window, the OpenGL renderer, the UI drawn with Dear ImGui, sound and
// rumble. Losing focus pauses the game (the game saves then); coming back shows "tap to continue". The
// session is recorded into the data folder's recordings/ (the last few are kept); F9 writes a bug report.
int RunWindowed(SessionOptions session, const WindowOptions& window);

} // namespace tw
