#include "app/WindowedGame.h"

#include "app/FrameLoop.h"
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
#include <memory>
#include <optional>

namespace tw {
namespace {

// The mixer the game talks to, on SDL2_mixer: every exposed volume parameter sets the effects' volume.
class SdlMixer final : public IAudioMixer {
public:
    explicit SdlMixer(SdlAudio& audio) : m_Audio(audio) {}
    void SetFloat(std::string_view name, float decibels) override {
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
    const UiRect rect{{10.0f, design.y - 46.0f}, {230.0f, design.y - 10.0f}};
    ui.commands.emplace_back(UiRoundedRectCmd{rect, {0.05f, 0.08f, 0.12f, 0.6f}, 12.0f});
    UiTextCmd text;
    text.runs = {TextRun{meter.Text(), {0.85f, 1.0f, 0.75f, 1.0f}}};
    text.fontSize = 22.0f;
    text.rect = rect;
    ui.commands.emplace_back(std::move(text));
}

// The windowed game's state, on the heap: in the browser it outlives the call that made it, as frames
// come from the page.
class WindowedRun {
public:
    WindowedRun(SessionOptions sessionOptions, const WindowOptions& options)
        : m_Options(options), m_SessionOptions(std::move(sessionOptions)),
          m_Window(MakeWindowSettings(options)), m_UiRenderer(m_Window), m_Mixer(m_Audio),
          m_ShowFps(options.showFps), m_Page(m_SessionOptions.dataDir.string(), [this] {
              if (m_Session) {
                  m_Session->Pause(true);
              }
          }) {
        m_SessionOptions.audioMixer = &m_Mixer;
        m_SessionOptions.haptics = &m_Rumble;
        m_Session = std::make_unique<GameSession>(m_SessionOptions);
        m_Session->OnBoot([this](Engine& engine) { engine.SetDrawHook([this] { Draw(); }); });
        m_Session->Boot();
        m_Page.Watch(*m_Session);
        m_Last = SDL_GetPerformanceCounter();
        m_Frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        // A press that starts on a shown panel or button belongs to the UI, and a hidden stick is off; both
        // as the screen was last drawn.
        m_SdlInput.SetJoystickFilter(
            [this](glm::vec2 screen) { return !m_AwaitingTap && m_Layout.JoystickTakes(screen); });
    }

    std::optional<int> Frame();

private:
    static WindowSettings MakeWindowSettings(const WindowOptions& options) {
        WindowSettings ws;
        ws.width = options.width;
        ws.height = options.height;
        ws.fullscreen = options.fullscreen;
        // A screenshot run must not wait for the display's refresh.
        ws.vsync = options.screenshotAfterFrames == 0;
        return ws;
    }
    void Draw();

    const WindowOptions m_Options;
    SessionOptions m_SessionOptions;
    Window m_Window;
    GlRenderer m_Renderer;
    UiRenderer m_UiRenderer;
    SdlAudio m_Audio;
    SdlMixer m_Mixer;
    SdlRumble m_Rumble;
    SdlInput m_SdlInput;
    std::unique_ptr<GameSession> m_Session;
    RenderFrame m_Frame;
    UiDrawData m_Ui;
    UiLayout m_Layout;
    bool m_AwaitingTap = false;
    bool m_ShowFps = false;
    FrameMeter m_Meter;
    Ref<UIButton> m_HeldButton;
    JoystickVisual m_JoystickVisual;
    std::uint64_t m_Last = 0;
    double m_Frequency = 1.0;
    long m_Frames = 0;
    BrowserPage m_Page;
};

void WindowedRun::Draw() {
    const glm::ivec2 drawable = m_Window.DrawableSize();
    Scene& scene = m_Session->GetEngine().GetScene();
    const glm::vec2 shape(glm::max(drawable, glm::ivec2(1)));
    BuildRenderFrame(scene, m_Frame, shape.x / shape.y, m_Renderer.ShadowSettings());
    m_Renderer.Render(m_Frame, drawable);
    m_Ui.Clear();
    m_Layout.Build(scene, m_Frame.camera, glm::vec2(drawable), m_Ui);
    AppendJoystickUi(m_JoystickVisual, m_Ui);
    if (m_AwaitingTap) {
        AppendContinueOverlay(m_Layout.DesignSize(), m_Ui);
    }
    if (m_ShowFps) {
        AppendFrameReadout(m_Meter, m_Layout.DesignSize(), m_Ui);
    }
    m_UiRenderer.Render(m_Ui, drawable);
}

std::optional<int> WindowedRun::Frame() {
    GameSession& session = *m_Session;
    m_SdlInput.SetJoystickEnabled(m_Layout.JoystickShown());
    const BackendInput& in =
        m_SdlInput.Pump(glm::vec2(m_Window.WindowSize()), glm::vec2(m_Window.DrawableSize()));
    if (in.quitRequested) {
        session.Quit();
        return 0;
    }
    if (in.fullscreenToggle) {
        m_Window.ToggleFullscreen();
    }
    if (in.Pressed(BackendKey::F3)) {
        m_ShowFps = !m_ShowFps;
    }
    if ((in.focusLost || in.minimized) && !session.IsPaused()) {
        session.Pause(true);
    }
    if ((in.focusGained || in.restored || m_Page.TakeShown()) && session.IsPaused()) {
        m_AwaitingTap = true;
    }
    InputState& input = session.Input();
    input.BeginFrame();
    SetKeys(input, in);
    input.pointer.position = in.pointerScreen;

    bool tapConsumed = false;
    if (m_AwaitingTap && !in.pointerPresses.empty()) {
        m_AwaitingTap = false;
        tapConsumed = true;
        m_SdlInput.Joystick().Release();
        session.Pause(false);
    }
    if (!tapConsumed) {
        for (const PointerPress& press : in.pointerPresses) {
            input.PointerPress(press.screen);
            if (UIButton* button = m_Layout.ButtonAt(press.screen)) {
                button->SetHeld(true);
                m_HeldButton = button;
            }
        }
    }
    for (const PointerPress& release : in.pointerReleases) {
        input.PointerRelease(release.screen);
        if (UIButton* button = m_HeldButton.Get()) {
            button->SetHeld(false);
            if (m_Layout.ButtonAt(release.screen) == button) {
                button->Press();
            }
            m_HeldButton.Reset();
        }
    }
    m_JoystickVisual = m_SdlInput.Joystick().IsHeld() ? in.joystickVisual : JoystickVisual{};
    input.joystick =
        m_SdlInput.Joystick().IsHeld() || glm::length(in.joystick) > 0.0f ? in.joystick : glm::vec2(0.0f);

    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double realSeconds = static_cast<double>(now - m_Last) / m_Frequency;
    const float dt = m_Options.screenshotAfterFrames > 0
                         ? 1.0f / 60.0f
                         : static_cast<float>(std::min(0.1, static_cast<double>(now - m_Last) / m_Frequency));
    m_Last = now;
    session.GetEngine().SetScreenSize(glm::vec2(m_Window.DrawableSize()));
    if (session.IsPaused()) {
        Draw();
    } else {
        session.Frame(dt);
    }
    ++m_Frames;
    const bool screenshotRun =
        m_Options.screenshotAfterFrames > 0 && m_Frames >= m_Options.screenshotAfterFrames;
    if (screenshotRun || input.KeyPressed(Key::F12)) {
        std::string file = m_Options.screenshotFile;
        if (file.empty() || !screenshotRun) {
            // Each press gets a file of its own, also several within one second.
            std::string stamp = FormatUtc(session.Clock().Now());
            std::replace(stamp.begin(), stamp.end(), ' ', '_');
            std::replace(stamp.begin(), stamp.end(), ':', '-');
            file = NextFreeFile(m_SessionOptions.dataDir, "screenshot-" + stamp, ".png").string();
        }
        const bool written = WriteScreenshotPng(file, m_Window.DrawableSize());
        if (written) {
            LogInfo("screenshot written to " + file);
        } else {
            LogError("cannot write the screenshot " + file);
        }
        if (screenshotRun) {
            session.Quit();
            if (!written) {
                std::cerr << "tarnwick: cannot write the screenshot " << file << "\n";
                return EXIT_FAILURE;
            }
            return EXIT_SUCCESS;
        }
    }
    // The CPU's part of the frame: the game, the drawing commands and the screenshot, not the wait for the
    // display.
    m_Meter.Add(realSeconds, static_cast<double>(SDL_GetPerformanceCounter() - now) / m_Frequency);
    m_Page.AfterFrame();
    m_Window.SwapBuffers();
    return std::nullopt;
}

} // namespace

int RunWindowed(SessionOptions sessionOptions, const WindowOptions& options) {
    auto run = std::make_shared<WindowedRun>(std::move(sessionOptions), options);
    return RunFrameLoop([run] { return run->Frame(); });
}

} // namespace tw
