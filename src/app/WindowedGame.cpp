/*
 * Runs the game in a window until the player quits or a screenshot run has its picture. Each pass
 * of the loop pumps SDL input, settles pausing and resuming, copies keys, pointer and joystick
 * into the session's InputState, and then advances the session or, while paused, only redraws. One
 * draw lambda serves both the engine's draw hook and the paused screen. Presses are matched
 * against the layout of the last draw, which is what the player was looking at.
 */
#include "app/WindowedGame.h"

#include "app/FrameMeter.h"
#include "app/OutputFiles.h"
#include "platform/backend/GlRenderer.h"
#include "platform/backend/Screenshot.h"
#include "platform/backend/SdlAudio.h"
#include "platform/backend/SdlHaptics.h"
#include "platform/backend/SdlInput.h"
#include "platform/backend/UiRenderer.h"
#include "platform/backend/VirtualJoystick.h"
#include "platform/backend/Window.h"
#include "platform/graphics/RenderPass.h"
#include "platform/log/Log.h"
#include "platform/text/DateTimeText.h"
#include "platform/ui/UiLayout.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

namespace tw {
namespace {

// The mixer the game talks to, on SDL2_mixer: every exposed volume parameter sets the effects' volume.
class SdlMixer final : public IAudioMixer {
public:
    explicit SdlMixer(SdlAudio& audio) : m_Audio(audio) {}
    void SetFloat(std::string_view name, float decibels) override {
        // Kept so that GetFloat can give the value back; a name that was never set reads as 0 dB,
        // and the call still returns true.
        m_Values[std::string(name)] = decibels;
        m_Audio.SetMasterVolumeDecibels(decibels);
    }
    bool GetFloat(std::string_view name, float& decibels) const override {
        auto it = m_Values.find(std::string(name));
        decibels = it != m_Values.end() ? it->second : 0.0f;
        return true;
    }
    void PlaySound(std::string_view effectName) override { m_Audio.Play(effectName); }

private:
    SdlAudio& m_Audio;
    std::map<std::string, float> m_Values;
};

class SdlRumble final : public IHaptics {
public:
    void Pulse(int milliseconds) override {
        LogDebug("haptics: pulse " + std::to_string(milliseconds) + " ms");
        m_Haptics.Pulse(milliseconds);
    }

private:
    SdlHaptics m_Haptics;
};

// Every press counts, also a tap that goes down and up between two frames.
void SetKeys(InputState& input, const BackendInput& b) {
    input.ReportKey(tw::Key::A, b.Presses(BackendKey::A), b.Held(BackendKey::A));
    input.ReportKey(tw::Key::C, b.Presses(BackendKey::C), b.Held(BackendKey::C));
    input.ReportKey(tw::Key::D, b.Presses(BackendKey::D), b.Held(BackendKey::D));
    input.ReportKey(tw::Key::U, b.Presses(BackendKey::U), b.Held(BackendKey::U));
    input.ReportKey(tw::Key::Escape, b.Presses(BackendKey::Escape), b.Held(BackendKey::Escape));
    input.ReportKey(tw::Key::F12, b.Presses(BackendKey::F12), b.Held(BackendKey::F12));
}

// "Tap to continue" over a dimmed screen after the app comes back.
void AppendContinueOverlay(glm::vec2 design, UiDrawData& ui) {
    ui.commands.emplace_back(UiRoundedRectCmd{{{0.0f, 0.0f}, design}, {0.05f, 0.08f, 0.12f, 0.55f}, 0.0f});
    // The card is centred on the design area, 340 units wide and 100 high, and the text gets the
    // same rectangle.
    const glm::vec2 c = design * 0.5f;
    ui.commands.emplace_back(UiRoundedRectCmd{{c - glm::vec2(170.0f, 50.0f), c + glm::vec2(170.0f, 50.0f)},
                                              {1.0f, 1.0f, 1.0f, 0.95f},
                                              28.0f,
                                              {0.2f, 0.6f, 0.3f, 1.0f},
                                              4.0f});
    UiTextCmd text;
    text.runs = {TextRun{"Tap to continue", {0.16f, 0.22f, 0.3f, 1.0f}}};
    text.fontSize = 34.0f;
    text.rect = {c - glm::vec2(170.0f, 50.0f), c + glm::vec2(170.0f, 50.0f)};
    ui.commands.emplace_back(std::move(text));
}

// The frame meter's figures in the bottom left corner, small, over a dark pill.
void AppendFrameReadout(const FrameMeter& meter, glm::vec2 design, UiDrawData& ui) {
    // The y axis points down, so the pill is measured up from the bottom edge: with a design
    // height of 960 it spans y 914 to 950, leaving a margin of 10.
    const UiRect rect{{10.0f, design.y - 46.0f}, {230.0f, design.y - 10.0f}};
    ui.commands.emplace_back(UiRoundedRectCmd{rect, {0.05f, 0.08f, 0.12f, 0.6f}, 12.0f});
    UiTextCmd text;
    text.runs = {TextRun{meter.Text(), {0.85f, 1.0f, 0.75f, 1.0f}}};
    text.fontSize = 22.0f;
    text.rect = rect;
    ui.commands.emplace_back(std::move(text));
}

} // namespace

// Returns 0 after a normal quit and EXIT_FAILURE when a screenshot run could not write its file.
// The session works with pointers to the mixer and the rumble, so it is declared after them and
// destroyed before them.
int RunWindowed(SessionOptions sessionOptions, const WindowOptions& options) {
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.fullscreen = options.fullscreen;
    // A screenshot run must not wait for the display's refresh.
    ws.vsync = options.screenshotAfterFrames == 0;
    Window window(ws);
    GlRenderer renderer;
    UiRenderer uiRenderer(window);
    SdlAudio audio;
    SdlMixer mixer(audio);
    SdlRumble rumble;
    SdlInput sdlInput;
    sessionOptions.audioMixer = &mixer;
    sessionOptions.haptics = &rumble;

    GameSession session(sessionOptions);
    RenderFrame frame;
    UiDrawData ui;
    UiLayout layout;
    bool awaitingTap = false;
    bool showFps = options.showFps;
    FrameMeter meter;
    Ref<UIButton> heldButton;
    JoystickVisual joystickVisual;

    // Captures everything by reference, so it may only be called while this function's locals are
    // alive.
    auto draw = [&] {
        const glm::ivec2 drawable = window.DrawableSize();
        Scene& scene = session.GetEngine().GetScene();
        // Raised to at least 1 by 1, since a drawable of zero height would divide by zero in the
        // aspect ratio.
        const glm::vec2 shape(glm::max(drawable, glm::ivec2(1)));
        BuildRenderFrame(scene, frame, shape.x / shape.y, renderer.ShadowSettings());
        renderer.Render(frame, drawable);
        ui.Clear();
        // Needs frame.camera as BuildRenderFrame left it, so it comes after that call. The
        // overlays below are appended later to lie on top of the game's own UI.
        layout.Build(scene, frame.camera, glm::vec2(drawable), ui);
        AppendJoystickUi(joystickVisual, ui);
        if (awaitingTap) {
            AppendContinueOverlay(layout.DesignSize(), ui);
        }
        if (showFps) {
            AppendFrameReadout(meter, layout.DesignSize(), ui);
        }
        uiRenderer.Render(ui, drawable);
    };
    // Registered before Boot, so that the engine has its draw hook from the start.
    session.OnBoot([&](Engine& engine) { engine.SetDrawHook(draw); });
    session.Boot();

    // Read after Boot, which keeps loading time out of the first frame's step.
    std::uint64_t last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    long frames = 0;
    // A press that starts on a shown panel or button belongs to the UI, and a hidden stick is off; both as
    // the screen was last drawn.
    sdlInput.SetJoystickFilter(
        [&](glm::vec2 screen) { return !awaitingTap && layout.JoystickTakes(screen); });
    for (;;) {
        sdlInput.SetJoystickEnabled(layout.JoystickShown());
        const BackendInput& in =
            sdlInput.Pump(glm::vec2(window.WindowSize()), glm::vec2(window.DrawableSize()));
        if (in.quitRequested) {
            session.Quit();
            break;
        }
        if (in.fullscreenToggle) {
            window.ToggleFullscreen();
        }
        if (in.Pressed(BackendKey::F3)) {
            showFps = !showFps;
        }
        // The IsPaused check means that losing focus and being minimized in the same pump pause
        // the game only once.
        if ((in.focusLost || in.minimized) && !session.IsPaused()) {
            session.Pause(true);
        }
        // Coming back does not resume by itself: the game stays paused until a press clears
        // awaitingTap. If focus is lost and regained within one pump, the check above has already
        // paused, so the overlay still appears.
        if ((in.focusGained || in.restored) && session.IsPaused()) {
            awaitingTap = true;
        }
        InputState& input = session.Input();
        input.BeginFrame();
        SetKeys(input, in);
        input.pointer.position = in.pointerScreen;

        // The press that resumes the game is kept from the UI and the game, so it cannot also push
        // a button lying under the overlay. The stick is released as well, so that an old hold
        // does not steer after the resume.
        bool tapConsumed = false;
        if (awaitingTap && !in.pointerPresses.empty()) {
            awaitingTap = false;
            tapConsumed = true;
            sdlInput.Joystick().Release();
            session.Pause(false);
        }
        if (!tapConsumed) {
            for (const PointerPress& press : in.pointerPresses) {
                input.PointerPress(press.screen);
                if (UIButton* button = layout.ButtonAt(press.screen)) {
                    button->SetHeld(true);
                    heldButton = button;
                }
            }
        }
        for (const PointerPress& release : in.pointerReleases) {
            input.PointerRelease(release.screen);
            // A button fires only when the pointer is let go over the same button it went down on;
            // sliding off first cancels it. The reset makes any further release in this frame
            // press nothing.
            if (UIButton* button = heldButton.Get()) {
                button->SetHeld(false);
                if (layout.ButtonAt(release.screen) == button) {
                    button->Press();
                }
                heldButton.Reset();
            }
        }
        // The stick is drawn only while it is held. A deflection without a hold still steers but
        // shows no stick.
        joystickVisual = sdlInput.Joystick().IsHeld() ? in.joystickVisual : JoystickVisual{};
        input.joystick =
            sdlInput.Joystick().IsHeld() || glm::length(in.joystick) > 0.0f ? in.joystick : glm::vec2(0.0f);

        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double realSeconds = static_cast<double>(now - last) / frequency;
        // A screenshot run advances by a fixed 1/60 s, so its picture does not depend on the
        // machine's speed. Otherwise the step is capped: after a stall of 2 s the game moves on by
        // 0.1 s only, while the meter still gets the full realSeconds.
        const float dt = options.screenshotAfterFrames > 0
                             ? 1.0f / 60.0f
                             : static_cast<float>(std::min(0.1, static_cast<double>(now - last) / frequency));
        last = now;
        session.GetEngine().SetScreenSize(glm::vec2(window.DrawableSize()));
        // No game time passes while paused, but the screen is still drawn so that the overlay
        // shows and the window keeps responding.
        if (session.IsPaused()) {
            draw();
        } else {
            session.Frame(dt);
        }
        ++frames;
        // frames has already been counted up, so a setting of 1 takes the picture of the first
        // frame.
        const bool screenshotRun =
            options.screenshotAfterFrames > 0 && frames >= options.screenshotAfterFrames;
        if (screenshotRun || input.KeyPressed(Key::F12)) {
            std::string file = options.screenshotFile;
            // The configured file name belongs to the screenshot run alone; F12 makes a stamped
            // name in the data folder, as does a run without a file name.
            if (file.empty() || !screenshotRun) {
                // Each press gets a file of its own, also several within one second.
                std::string stamp = FormatUtc(session.Clock().Now());
                std::replace(stamp.begin(), stamp.end(), ' ', '_');
                // Windows does not allow colons in file names: 09:30:05 becomes 09-30-05.
                std::replace(stamp.begin(), stamp.end(), ':', '-');
                file = NextFreeFile(sessionOptions.dataDir, "screenshot-" + stamp, ".png").string();
            }
            // Comes before SwapBuffers, since the back buffer's content is undefined after a swap.
            const bool written = WriteScreenshotPng(file, window.DrawableSize());
            if (written) {
                LogInfo("screenshot written to " + file);
            } else {
                LogError("cannot write the screenshot " + file);
            }
            // A script needs the exit code to tell whether the picture exists. A failed F12
            // screenshot is only logged and the game goes on.
            if (screenshotRun) {
                session.Quit();
                if (!written) {
                    std::cerr << "tarnwick: cannot write the screenshot " << file << "\n";
                    return EXIT_FAILURE;
                }
                return EXIT_SUCCESS;
            }
        }
        // The CPU's part of the frame: the game, the drawing commands and the screenshot, not the wait for
        // the display.
        meter.Add(realSeconds, static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency);
        window.SwapBuffers();
    }
    return 0;
}

} // namespace tw
