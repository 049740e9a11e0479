// tw_render_demo: a window with a test scene for the renderer, the UI drawing and the input backends.
#include "app/demo/ColorFixture.h"
#include "app/demo/DemoScene.h"
#include "app/demo/UiGallery.h"
#include "platform/backend/GlRenderer.h"
#include "platform/backend/Screenshot.h"
#include "platform/backend/SdlAudio.h"
#include "platform/backend/SdlHaptics.h"
#include "platform/backend/SdlInput.h"
#include "platform/backend/UiRenderer.h"
#include "platform/backend/Window.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/UiDrawData.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fmt/core.h>
#include <glm/gtc/constants.hpp>
#include <string>

namespace {

// These values stand when a flag is not given. With frames at 0 the loop has no frame limit, and
// an empty screenshot name means no automatic picture.
struct Options {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool noVsync = false;
    int frames = 0;
    int screenshotAfterFrames = 0;
    std::string screenshot;
    std::string fixture = "none";
    bool demoDrag = false;
};

// The scene advances by this much per drawn frame whatever the real time, so the frame index alone
// fixes the scene time: index 120 is 2 seconds in.
constexpr float FRAME_TIME = 1.0f / 60.0f;

// A finger circling inside the ring, for screenshots that show the stick.
void FeedDemoDrag(tw::VirtualJoystick& joystick, int frame) {
    const glm::vec2 centre(270.0f, 790.0f);
    // The pointer goes down only on frame 0 and is not released here, so the later moves with the
    // same id continue one drag.
    if (frame == 0) {
        joystick.PointerDown(1, centre);
    }
    // Advances 0.02 radians a frame, so a full circle takes about 314 frames. Frame 0 starts at
    // 0.6, which puts the finger near (332, 699).
    const float a = static_cast<float>(frame) * 0.02f + 0.6f;
    joystick.PointerMove(1, centre + glm::vec2(std::sin(a), -std::cos(a)) * 110.0f);
}

// Returns 0 after a normal end and 1 when a screenshot cannot be written; exceptions pass on to
// main. The window is declared before the renderers, so it is destroyed after them.
int Run(const Options& options) {
    tw::WindowSettings settings;
    settings.title = "Tarnwick render demo";
    settings.width = options.width;
    settings.height = options.height;
    settings.fullscreen = options.fullscreen;
    settings.vsync = !options.noVsync;
    tw::Window window(settings);
    tw::GlRenderer renderer;
    tw::UiRenderer ui(window);
    tw::SdlInput input;
    tw::SdlAudio audio;
    tw::SdlHaptics haptics;

    const bool colorFixture = options.fixture == "colors";
    const bool uiGallery = options.fixture == "ui";
    tw::DemoScene scene;
    tw::RenderFrame frame;
    tw::UiDrawData uiData;
    int maxDrawCalls = 0;
    int maxUiDrawCalls = 0;
    int frameIndex = 0;
    for (;; ++frameIndex) {
        const glm::ivec2 drawable = window.DrawableSize();
        const tw::BackendInput& in = input.Pump(glm::vec2(window.WindowSize()), glm::vec2(drawable));
        if (in.quitRequested || in.Pressed(tw::BackendKey::Escape)) {
            break;
        }
        if (in.fullscreenToggle) {
            window.ToggleFullscreen();
        }
        // Several presses in one frame still give a single click and a single pulse.
        if (!in.pointerPresses.empty()) {
            audio.Play("click");
            haptics.Pulse(30);
        }
        // Must come before EndFrame, whose result supplies the joystick state that the scene reads
        // this frame.
        if (options.demoDrag) {
            FeedDemoDrag(input.Joystick(), frameIndex);
        }
        const tw::BackendInput& current = input.EndFrame();

        if (colorFixture) {
            tw::BuildColorFixtureFrame(frame);
            tw::BuildColorFixtureUi(uiData, glm::vec2(drawable));
        } else if (uiGallery) {
            // Borrows the colour fixture's frame setup but drops its items, so the gallery is not
            // drawn over them.
            tw::BuildColorFixtureFrame(frame);
            frame.items.clear();
            tw::BuildUiGallery(uiData, glm::vec2(drawable), static_cast<float>(frameIndex) * FRAME_TIME);
        } else {
            scene.Step(FRAME_TIME, current.joystick);
            if (scene.BurstFired()) {
                audio.Play("coin");
            }
            // BuildUi reads the finished frame, so BuildFrame has to run first.
            scene.BuildFrame(frame);
            scene.BuildUi(uiData, frame, glm::vec2(drawable), current.joystickVisual);
        }
        renderer.Render(frame, drawable);
        ui.Render(uiData, drawable);
        maxDrawCalls = std::max(maxDrawCalls, renderer.LastFrameStats().drawCalls);
        maxUiDrawCalls = std::max(maxUiDrawCalls, ui.LastFrameStats().drawCalls);

        // The index starts at 0, so the number of frames drawn is one more: a setting of 30 takes
        // the picture at index 29, and 0 takes it on the first frame. The picture is read before
        // SwapBuffers, because the back buffer's contents are not dependable after a swap.
        const bool shotDue = !options.screenshot.empty() && frameIndex + 1 >= options.screenshotAfterFrames;
        if (shotDue || current.Pressed(tw::BackendKey::F12)) {
            const std::string path =
                shotDue ? options.screenshot : fmt::format("tw_render_demo_{}.png", frameIndex);
            if (!tw::WriteScreenshotPng(path, drawable)) {
                return 1;
            }
            std::printf("screenshot: %s (%dx%d)\n", path.c_str(), drawable.x, drawable.y);
            if (shotDue) {
                // Leaving with break skips the loop's own increment, so this frame is counted
                // here. The quit break above happens before anything is drawn and needs no such
                // step.
                ++frameIndex;
                break;
            }
        }
        window.SwapBuffers();
        if (options.frames > 0 && frameIndex + 1 >= options.frames) {
            ++frameIndex;
            break;
        }
    }
    // These figures describe the last frame drawn; the two maxima cover the whole run.
    const tw::RenderStats& stats = renderer.LastFrameStats();
    std::printf("stats: frames=%d draw_calls=%d max_draw_calls=%d ui_draw_calls=%d instances=%d particles=%d "
                "crops=%d msaa=%d\n",
                frameIndex, stats.drawCalls, maxDrawCalls, maxUiDrawCalls, stats.instances, stats.particles,
                colorFixture ? 0 : scene.CropCount(), renderer.MsaaSamples());
    return 0;
}

} // namespace

int main(int argc, char** argv) try {
    Options options;
    CLI::App app{"Renderer, UI and input test scene"};
    app.add_option("--width", options.width, "Window width in points")->check(CLI::Range(64, 8192));
    app.add_option("--height", options.height, "Window height in points")->check(CLI::Range(64, 8192));
    app.add_flag("--fullscreen", options.fullscreen, "Start fullscreen (Alt+Enter toggles)");
    app.add_flag("--no-vsync", options.noVsync, "Do not wait for vertical sync");
    app.add_option("--frames", options.frames, "Quit after this many frames (0: run until closed)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot-after-frames", options.screenshotAfterFrames,
                   "Frame after which --screenshot is written")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", options.screenshot, "Write a PNG of the frame and quit");
    app.add_option("--fixture", options.fixture, "Draw a test fixture instead of the scene")
        ->check(CLI::IsMember({"none", "colors", "ui"}));
    app.add_flag("--demo-drag", options.demoDrag, "Drag the joystick in a circle by itself");
    // The macro returns from main itself when parsing fails or help is asked for, so Run sees only
    // checked options.
    CLI11_PARSE(app, argc, argv);
    return Run(options);
} catch (const std::exception& error) {
    std::fprintf(stderr, "tw_render_demo: %s\n", error.what());
    return 1;
}
