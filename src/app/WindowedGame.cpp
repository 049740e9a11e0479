#include "app/WindowedGame.h"

#include "app/BugReport.h"
#include "app/FrameLoop.h"
#include "app/FrameMeter.h"
#include "app/OutputFiles.h"
#include "app/ScriptedInput.h"
#include "app/WindowedReplay.h"
#include "app/session/SessionRecording.h"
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
#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        if (LogsDebug()) {
            LogDebug("haptics: pulse " + std::to_string(milliseconds) + " ms");
        }
        m_Haptics.Pulse(milliseconds);
    }

private:
    SdlHaptics m_Haptics;
};

// Every press counts, also a tap that goes down and up between two frames.
void ReadKeys(FrameInput& input, const BackendInput& b) {
    constexpr std::array<BackendKey, RECORDED_KEYS.size()> FROM = {
        BackendKey::A, BackendKey::C, BackendKey::D, BackendKey::U, BackendKey::Escape, BackendKey::F12};
    for (std::size_t i = 0; i < FROM.size(); ++i) {
        input.keyPresses[i] = static_cast<std::uint8_t>(std::clamp(b.Presses(FROM[i]), 0, 255));
        input.keyHeld[i] = b.Held(FROM[i]);
    }
}

// The machine and its video driver, for recordings and bug reports.
std::string PlatformName() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return std::string(SDL_GetPlatform()) + ", SDL video driver " + (driver != nullptr ? driver : "none");
}

RecordingHeader RecordingHeaderFor(GameSession& session, glm::ivec2 window) {
    RecordingHeader h;
    h.game = GameVersion();
    h.content = ContentFingerprint(session.Options().contentDir);
    h.seed = session.Options().seed;
    h.dev = session.Options().dev;
    h.viewCulling = session.Options().viewCulling;
    h.clockStart = session.Clock().Now();
    h.width = window.x;
    h.height = window.y;
    h.platform = PlatformName();
    h.settings = DumpSettings(session.Settings());
    return h;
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

// The windowed game's state, on the heap: in the browser it outlives the call that made it, as the page's
// animation frames call Frame() long after RunWindowed has returned to the browser.
class WindowedRun {
public:
    WindowedRun(SessionOptions sessionOptions, const WindowOptions& options)
        : m_Options(options), m_SessionOptions(std::move(sessionOptions)), m_Viewer(MakeViewer(options)),
          m_Window(MakeWindowSettings(options, m_Viewer.get())), m_UiRenderer(m_Window), m_Mixer(m_Audio),
          m_ScriptedNow(m_MachineClock.Now()), m_ShowFps(options.showFps),
          m_Page(m_SessionOptions.dataDir.string(), [this] { PauseForBackground(); }) {
        m_SessionOptions.audioMixer = &m_Mixer;
        m_SessionOptions.haptics = &m_Rumble;
        if (!BrowserPage::HasThreads()) {
            m_SessionOptions.writerThread = false;
        }
        // A person plays: the idle hint is on, unless a script or a replay drives the window.
        m_SessionOptions.playerHints = m_Options.script == nullptr && m_Viewer == nullptr;
        if (m_Options.script != nullptr) {
            // The stick's quick flicks are timed on the same scripted clock.
            m_SdlInput.SetClock([this] { return m_ScriptedSeconds; });
        }
        if (m_Viewer) {
            m_OwnSession = m_Viewer->Replay().Start(m_SessionOptions);
            // The replay's session booted already.
            Session().GetEngine().SetDrawHook([this] { Draw(); });
        } else {
            m_SessionOptions.clockStart = ClockNow();
            m_OwnSession = std::make_unique<GameSession>(m_SessionOptions);
            m_OwnSession->SimulatedClock()->Hold(true);
            Session().OnBoot([this](Engine& engine) { engine.SetDrawHook([this] { Draw(); }); });
            // A save that cannot be reached holds the game on the hold screen until it can.
            if (!Session().IsWaitingForStore()) {
                StartPlay();
            }
        }
        m_Page.Watch(Session());
        m_Last = SDL_GetPerformanceCounter();
        m_Frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        // A press that starts on a shown panel or button belongs to the UI, and a hidden stick is off; both
        // as the screen was last drawn.
        m_SdlInput.SetJoystickFilter(
            [this](glm::vec2 screen) { return !m_AwaitingTap && m_Layout.JoystickTakes(screen); });
    }

    // One frame; the program's exit status once the game ends.
    std::optional<int> Frame();

private:
    static std::unique_ptr<ReplayViewer> MakeViewer(const WindowOptions& options) {
        if (options.replay.empty()) {
            return nullptr;
        }
        return std::make_unique<ReplayViewer>(std::make_unique<SessionReplay>(options.replay));
    }
    static WindowSettings MakeWindowSettings(const WindowOptions& options, ReplayViewer* viewer) {
        WindowSettings ws;
        ws.width = options.width;
        ws.height = options.height;
        if (viewer != nullptr) {
            ws.width = viewer->Replay().Header().width;
            ws.height = viewer->Replay().Header().height;
        }
        ws.fullscreen = options.fullscreen;
        // A screenshot or scripted run must not wait for the display's refresh.
        ws.vsync = options.screenshotAfterFrames == 0 && options.script == nullptr;
        return ws;
    }

    GameSession& Session() { return *m_OwnSession; }
    // A scripted run plays faster than real time; its clock moves with its frames, so what runs on the wall
    // clock (production, regrowth) keeps pace with the game.
    UtcTime ClockNow() const { return m_Options.script != nullptr ? m_ScriptedNow : m_MachineClock.Now(); }
    void Draw();
    // The game begins on the store: the script's settings, the recording, the boot.
    void StartPlay();
    // A frame while the save cannot be reached: the session tries it again; the hold screen shows.
    std::optional<int> HoldFrame();
    // Quits the session at one moment of the clock, recorded.
    void QuitNow();
    // The app goes to the background (focus lost, minimised, the page hidden): the game pauses and saves.
    void PauseForBackground();
    // What the program returns once the loop ends.
    int ExitStatus() const;

    const WindowOptions m_Options;
    SessionOptions m_SessionOptions;
    std::unique_ptr<ReplayViewer> m_Viewer;
    Window m_Window;
    GlRenderer m_Renderer;
    UiRenderer m_UiRenderer;
    SdlAudio m_Audio;
    SdlMixer m_Mixer;
    SdlRumble m_Rumble;
    SdlInput m_SdlInput;
    // The game reads the machine's clock once per frame, as the recording stores it.
    const SystemWallClock m_MachineClock;
    UtcTime m_ScriptedNow;
    double m_ScriptedSeconds = 0.0;
    std::unique_ptr<GameSession> m_OwnSession;
    std::unique_ptr<SessionRecorder> m_Recorder;
    RenderFrame m_Frame;
    UiDrawData m_Ui;
    UiLayout m_Layout;
    bool m_AwaitingTap = false;
    bool m_ShowFps = false;
    FrameMeter m_Meter;
    Ref<UIButton> m_HeldButton;
    JoystickVisual m_JoystickVisual;
    std::vector<std::string> m_Notice;
    double m_NoticeSeconds = 0.0;
    long m_Frames = 0;
    std::uint64_t m_Last = 0;
    double m_Frequency = 1.0;
    BrowserPage m_Page;
};

void WindowedRun::Draw() {
    GameSession& session = Session();
    const glm::ivec2 drawable = m_Window.DrawableSize();
    Scene& scene = session.GetEngine().GetScene();
    const glm::vec2 shape(glm::max(drawable, glm::ivec2(1)));
    BuildRenderFrame(scene, m_Frame, shape.x / shape.y, m_Renderer.ShadowSettings());
    // A scripted run may show only every few frames; the layout its taps aim at is built every frame.
    const bool show = m_Options.script == nullptr || m_Frames % m_Options.script->DrawEvery() == 0;
    if (show) {
        m_Renderer.Render(m_Frame, drawable);
    }
    m_Ui.Clear();
    m_Layout.Build(scene, m_Frame.camera, glm::vec2(drawable), m_Ui);
    AppendJoystickUi(m_JoystickVisual, m_Ui);
    if (m_AwaitingTap) {
        AppendContinueOverlay(m_Layout.DesignSize(), m_Ui);
    }
    if (m_ShowFps) {
        AppendFrameReadout(m_Meter, m_Layout.DesignSize(), m_Ui);
    }
    if (m_Viewer) {
        m_Viewer->AppendOverlay(m_Layout.DesignSize(), m_Ui);
    }
    if (m_NoticeSeconds > 0.0) {
        AppendBanner(m_Notice, m_Layout.DesignSize().y - 150.0f, m_Layout.DesignSize(), m_Ui);
    }
    if (show) {
        m_UiRenderer.Render(m_Ui, drawable);
    }
}

void WindowedRun::StartPlay() {
    if (m_Options.script != nullptr) {
        m_Options.script->ApplySettings(Session().Settings());
    }
    m_Recorder = SessionRecorder::Start(m_SessionOptions.dataDir / "recordings",
                                        RecordingHeaderFor(Session(), m_Window.WindowSize()));
    Session().Boot();
}

// "Your save cannot be reached" over the empty sky, with the reason, while the session retries.
void AppendHoldScreen(StorageError::Kind kind, glm::vec2 design, UiDrawData& ui) {
    ui.commands.emplace_back(UiRoundedRectCmd{{{0.0f, 0.0f}, design}, {0.05f, 0.08f, 0.12f, 0.55f}, 0.0f});
    const glm::vec2 c = design * 0.5f;
    const glm::vec2 half(std::min(240.0f, design.x * 0.5f - 16.0f), 120.0f);
    const UiRect panel{c - half, c + half};
    ui.commands.emplace_back(
        UiRoundedRectCmd{panel, {0.12f, 0.16f, 0.22f, 0.95f}, 28.0f, {0.95f, 0.76f, 0.31f, 1.0f}, 4.0f});
    const std::array<std::pair<std::string_view, float>, 4> lines{{
        {GameSession::HOLD_TITLE, 30.0f},
        {GameSession::HoldReason(kind), 24.0f},
        {GameSession::HOLD_SAFE, 24.0f},
        {GameSession::HOLD_RETRYING, 24.0f},
    }};
    float y = panel.min.y + 22.0f;
    for (const auto& [line, size] : lines) {
        UiTextCmd text;
        text.runs = {TextRun{std::string(line), {1.0f, 0.96f, 0.84f, 1.0f}}};
        text.fontSize = size;
        text.rect = {{panel.min.x, y}, {panel.max.x, y + size + 18.0f}};
        ui.commands.emplace_back(std::move(text));
        y += size + 22.0f;
    }
}

std::optional<int> WindowedRun::HoldFrame() {
    const BackendInput& in =
        m_SdlInput.Pump(glm::vec2(m_Window.WindowSize()), glm::vec2(m_Window.DrawableSize()));
    if (in.quitRequested) {
        // Nothing ran and nothing is recorded: there is nothing to save.
        return EXIT_SUCCESS;
    }
    if (in.fullscreenToggle) {
        m_Window.ToggleFullscreen();
    }
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double realSeconds = static_cast<double>(now - m_Last) / m_Frequency;
    m_Last = now;
    const float dt = m_Options.script != nullptr           ? m_Options.script->FrameTime()
                     : m_Options.screenshotAfterFrames > 0 ? 1.0f / 60.0f
                                                           : static_cast<float>(std::min(0.1, realSeconds));
    Session().Frame(dt);
    if (!Session().IsWaitingForStore()) {
        StartPlay();
        return std::nullopt;
    }
    const glm::ivec2 drawable = m_Window.DrawableSize();
    m_Renderer.Render(RenderFrame{}, drawable);
    const float scale = UiScaleForHeight(std::max(1.0f, static_cast<float>(drawable.y)));
    const glm::vec2 design = glm::vec2(drawable) / scale;
    m_Ui.Clear();
    m_Ui.scale = scale;
    AppendHoldScreen(Session().Settings().UnreachableKind(), design, m_Ui);
    m_UiRenderer.Render(m_Ui, drawable);
    ++m_Frames;
    if (m_Options.screenshotAfterFrames > 0 && m_Frames >= m_Options.screenshotAfterFrames) {
        const std::string file =
            m_Options.screenshotFile.empty()
                ? NextFreeFile(m_SessionOptions.dataDir, "screenshot-hold", ".png").string()
                : m_Options.screenshotFile;
        if (!WriteScreenshotPng(file, drawable)) {
            std::cerr << "tarnwick: cannot write the screenshot " << file << "\n";
            return EXIT_FAILURE;
        }
        return EXIT_SUCCESS;
    }
    m_Window.SwapBuffers();
    return std::nullopt;
}

void WindowedRun::QuitNow() {
    GameSession& session = Session();
    if (m_Viewer) {
        session.Quit();
        return;
    }
    // The quit's callbacks read the clock at the moment the recording gives them.
    const UtcTime moment = ClockNow();
    if (m_Recorder) {
        m_Recorder->Quit(moment);
    }
    session.SimulatedClock()->Set(moment);
    session.Quit();
}

void WindowedRun::PauseForBackground() {
    if (m_Viewer || !m_OwnSession || Session().IsPaused()) {
        return;
    }
    const UtcTime moment = ClockNow();
    if (m_Recorder) {
        m_Recorder->Pause(true, moment);
    }
    Session().SimulatedClock()->Set(moment);
    Session().Pause(true);
}

int WindowedRun::ExitStatus() const {
    if (m_Options.script != nullptr && !m_Options.script->Failure().empty()) {
        return EXIT_FAILURE;
    }
    if (m_Viewer) {
        return m_Viewer->Replay().FirstDifferingFrame() == 0 && m_Viewer->Replay().CheckpointsDiffering() == 0
                   ? 0
                   : 1;
    }
    return 0;
}

std::optional<int> WindowedRun::Frame() {
    if (!m_Viewer && !Session().IsRunning()) {
        return HoldFrame();
    }
    GameSession& session = Session();
    if (m_Options.script != nullptr) {
        m_Options.script->Feed(session, m_Layout, glm::vec2(m_Window.DrawableSize()),
                               glm::vec2(m_Window.WindowSize()));
    }
    m_SdlInput.SetJoystickEnabled(m_Layout.JoystickShown());
    const BackendInput& in =
        m_SdlInput.Pump(glm::vec2(m_Window.WindowSize()), glm::vec2(m_Window.DrawableSize()));
    if (in.quitRequested) {
        QuitNow();
        return ExitStatus();
    }
    if (in.fullscreenToggle) {
        m_Window.ToggleFullscreen();
    }
    if (in.Pressed(BackendKey::F3)) {
        m_ShowFps = !m_ShowFps;
    }
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double realSeconds = static_cast<double>(now - m_Last) / m_Frequency;
    m_Last = now;
    m_NoticeSeconds -= realSeconds;
    if (m_Viewer) {
        m_Viewer->Keys(in);
        m_JoystickVisual = {};
        if (!m_Viewer->Play(session)) {
            return ExitStatus();
        }
        if (m_Viewer->Paused()) {
            Draw();
        }
    } else {
        const float dt = m_Options.script != nullptr ? m_Options.script->FrameTime()
                         : m_Options.screenshotAfterFrames > 0
                             ? 1.0f / 60.0f
                             : static_cast<float>(std::min(0.1, realSeconds));
        // App pause and resume come before the frame's input, each at its moment on the clock.
        if (in.focusLost || in.minimized) {
            PauseForBackground();
        }
        if ((in.focusGained || in.restored || m_Page.TakeShown()) && session.IsPaused()) {
            m_AwaitingTap = true;
        }
        bool tapConsumed = false;
        if (m_AwaitingTap && !in.pointerPresses.empty()) {
            m_AwaitingTap = false;
            tapConsumed = true;
            m_SdlInput.Joystick().Release();
            const UtcTime moment = ClockNow();
            if (m_Recorder) {
                m_Recorder->Pause(false, moment);
            }
            session.SimulatedClock()->Set(moment);
            session.Pause(false);
        }
        m_ScriptedNow = m_ScriptedNow.Plus(static_cast<double>(dt));
        m_ScriptedSeconds += static_cast<double>(dt);
        FrameInput input;
        input.dt = dt;
        input.clock = ClockNow();
        input.paused = session.IsPaused();
        input.drawable = glm::vec2(m_Window.DrawableSize());
        input.window = glm::vec2(m_Window.WindowSize());
        ReadKeys(input, in);
        input.pointer = in.pointerScreen;
        std::array<UIButton*, FrameInput::MAX_BUTTONS> buttons{};
        if (!tapConsumed) {
            for (const PointerPress& press : in.pointerPresses) {
                input.AddPress(press.screen);
                if (UIButton* button = m_Layout.ButtonAt(press.screen)) {
                    buttons[input.buttonCount] = button;
                    if (input.AddButton(ButtonEvent::Kind::Hold, button->GetGameObject())) {
                        m_HeldButton = button;
                    }
                }
            }
        }
        for (const PointerPress& release : in.pointerReleases) {
            input.AddRelease(release.screen);
            if (UIButton* button = m_HeldButton.Get()) {
                const bool onIt = m_Layout.ButtonAt(release.screen) == button;
                LogDebug("tap on " + button->GetGameObject().Path() + (onIt ? "" : ", let go beside it"));
                buttons[input.buttonCount] = button;
                input.AddButton(onIt ? ButtonEvent::Kind::ReleaseAndPress : ButtonEvent::Kind::Release,
                                button->GetGameObject());
                m_HeldButton.Reset();
            }
        }
        m_JoystickVisual = m_SdlInput.Joystick().IsHeld() ? in.joystickVisual : JoystickVisual{};
        input.joystick =
            m_SdlInput.Joystick().IsHeld() || glm::length(in.joystick) > 0.0f ? in.joystick : glm::vec2(0.0f);
        if (m_Recorder) {
            m_Recorder->Frame(input);
        }
        ApplyFrameInput(session, input, buttons);
        if (input.paused) {
            Draw();
        } else if (m_Recorder) {
            m_Recorder->FrameRan(dt);
        }
    }
    ++m_Frames;
    const bool screenshotRun =
        m_Options.screenshotAfterFrames > 0 && m_Frames >= m_Options.screenshotAfterFrames;
    if (screenshotRun || (!m_Viewer && session.Input().KeyPressed(Key::F12))) {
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
            QuitNow();
            if (!written) {
                std::cerr << "tarnwick: cannot write the screenshot " << file << "\n";
                return EXIT_FAILURE;
            }
            return EXIT_SUCCESS;
        }
    }
    if (!m_Viewer && in.Pressed(BackendKey::F9)) {
        BugReportFacts facts;
        facts.version = GameVersion();
        facts.platform = PlatformName();
        facts.window = m_Window.WindowSize();
        facts.drawable = m_Window.DrawableSize();
        facts.clock = FormatUtc(ClockNow());
        facts.seed = m_SessionOptions.seed;
        facts.frames = m_Frames;
        const auto dir = WriteBugReport(m_SessionOptions.dataDir, m_Recorder.get(), facts);
        // Where it went, within the data folder the README names.
        if (dir) {
            m_Notice = {"Bug report saved in the data folder:",
                        std::filesystem::relative(*dir, m_SessionOptions.dataDir).string()};
        } else {
            m_Notice = {"The bug report could not be saved (see the log)"};
        }
        m_NoticeSeconds = 6.0;
    }
    // The CPU's part of the frame: the game, the drawing commands and the screenshot, not the wait for
    // the display.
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
