#include "app/WindowedGame.h"

#include "app/BugReport.h"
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
#include <string>
#include <vector>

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

} // namespace

int RunWindowed(SessionOptions sessionOptions, const WindowOptions& options) {
    std::unique_ptr<ReplayViewer> viewer;
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    if (!options.replay.empty()) {
        viewer = std::make_unique<ReplayViewer>(std::make_unique<SessionReplay>(options.replay));
        ws.width = viewer->Replay().Header().width;
        ws.height = viewer->Replay().Header().height;
    }
    ws.fullscreen = options.fullscreen;
    // A screenshot or scripted run must not wait for the display's refresh.
    ws.vsync = options.screenshotAfterFrames == 0 && options.script == nullptr;
    Window window(ws);
    GlRenderer renderer;
    UiRenderer uiRenderer(window);
    SdlAudio audio;
    SdlMixer mixer(audio);
    SdlRumble rumble;
    SdlInput sdlInput;
    sessionOptions.audioMixer = &mixer;
    sessionOptions.haptics = &rumble;

    // The game reads the machine's clock once per frame, as the recording stores it.
    const SystemWallClock machineClock;
    // A scripted run plays faster than real time; its clock moves with its frames, so what runs on the
    // wall clock (production, regrowth) keeps pace with the game.
    UtcTime scriptedNow = machineClock.Now();
    double scriptedSeconds = 0.0;
    if (options.script != nullptr) {
        // The stick's quick flicks are timed on the same scripted clock.
        sdlInput.SetClock([&scriptedSeconds] { return scriptedSeconds; });
    }
    auto clockNow = [&] { return options.script != nullptr ? scriptedNow : machineClock.Now(); };
    std::unique_ptr<GameSession> ownSession;
    std::unique_ptr<SessionRecorder> recorder;
    if (viewer) {
        ownSession = viewer->Replay().Start(sessionOptions);
    } else {
        sessionOptions.clockStart = clockNow();
        ownSession = std::make_unique<GameSession>(sessionOptions);
        ownSession->SimulatedClock()->Hold(true);
        recorder = SessionRecorder::Start(sessionOptions.dataDir / "recordings",
                                          RecordingHeaderFor(*ownSession, window.WindowSize()));
    }
    GameSession& session = *ownSession;
    RenderFrame frame;
    UiDrawData ui;
    UiLayout layout;
    bool awaitingTap = false;
    bool showFps = options.showFps;
    FrameMeter meter;
    Ref<UIButton> heldButton;
    JoystickVisual joystickVisual;
    std::vector<std::string> notice;
    double noticeSeconds = 0.0;
    long frames = 0;

    auto draw = [&] {
        const glm::ivec2 drawable = window.DrawableSize();
        Scene& scene = session.GetEngine().GetScene();
        const glm::vec2 shape(glm::max(drawable, glm::ivec2(1)));
        BuildRenderFrame(scene, frame, shape.x / shape.y, renderer.ShadowSettings());
        // A scripted run may show only every few frames; the layout its taps aim at is built every frame.
        const bool show = options.script == nullptr || frames % options.script->DrawEvery() == 0;
        if (show) {
            renderer.Render(frame, drawable);
        }
        ui.Clear();
        layout.Build(scene, frame.camera, glm::vec2(drawable), ui);
        AppendJoystickUi(joystickVisual, ui);
        if (awaitingTap) {
            AppendContinueOverlay(layout.DesignSize(), ui);
        }
        if (showFps) {
            AppendFrameReadout(meter, layout.DesignSize(), ui);
        }
        if (viewer) {
            viewer->AppendOverlay(layout.DesignSize(), ui);
        }
        if (noticeSeconds > 0.0) {
            AppendBanner(notice, layout.DesignSize().y - 150.0f, layout.DesignSize(), ui);
        }
        if (show) {
            uiRenderer.Render(ui, drawable);
        }
    };
    if (viewer) {
        // The replay's session booted already.
        session.GetEngine().SetDrawHook(draw);
    } else {
        session.OnBoot([&](Engine& engine) { engine.SetDrawHook(draw); });
        session.Boot();
    }

    std::uint64_t last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // A press that starts on a shown panel or button belongs to the UI, and a hidden stick is off; both as
    // the screen was last drawn.
    sdlInput.SetJoystickFilter(
        [&](glm::vec2 screen) { return !awaitingTap && layout.JoystickTakes(screen); });
    for (;;) {
        if (options.script != nullptr) {
            options.script->Feed(session, layout, glm::vec2(window.DrawableSize()),
                                 glm::vec2(window.WindowSize()));
        }
        sdlInput.SetJoystickEnabled(layout.JoystickShown());
        const BackendInput& in =
            sdlInput.Pump(glm::vec2(window.WindowSize()), glm::vec2(window.DrawableSize()));
        if (in.quitRequested) {
            if (recorder) {
                recorder->Quit(clockNow());
            }
            session.SimulatedClock()->Set(clockNow());
            session.Quit();
            break;
        }
        if (in.fullscreenToggle) {
            window.ToggleFullscreen();
        }
        if (in.Pressed(BackendKey::F3)) {
            showFps = !showFps;
        }
        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double realSeconds = static_cast<double>(now - last) / frequency;
        last = now;
        noticeSeconds -= realSeconds;
        if (viewer) {
            viewer->Keys(in);
            joystickVisual = {};
            if (!viewer->Play(session)) {
                break;
            }
            if (viewer->Paused()) {
                draw();
            }
        } else {
            const float dt = options.script != nullptr ? options.script->FrameTime()
                             : options.screenshotAfterFrames > 0
                                 ? 1.0f / 60.0f
                                 : static_cast<float>(std::min(0.1, realSeconds));
            // App pause and resume come before the frame's input, each at its moment on the clock.
            if ((in.focusLost || in.minimized) && !session.IsPaused()) {
                const UtcTime moment = clockNow();
                if (recorder) {
                    recorder->Pause(true, moment);
                }
                session.SimulatedClock()->Set(moment);
                session.Pause(true);
            }
            if ((in.focusGained || in.restored) && session.IsPaused()) {
                awaitingTap = true;
            }
            bool tapConsumed = false;
            if (awaitingTap && !in.pointerPresses.empty()) {
                awaitingTap = false;
                tapConsumed = true;
                sdlInput.Joystick().Release();
                const UtcTime moment = clockNow();
                if (recorder) {
                    recorder->Pause(false, moment);
                }
                session.SimulatedClock()->Set(moment);
                session.Pause(false);
            }
            scriptedNow = scriptedNow.Plus(static_cast<double>(dt));
            scriptedSeconds += static_cast<double>(dt);
            FrameInput input;
            input.dt = dt;
            input.clock = clockNow();
            input.paused = session.IsPaused();
            input.drawable = glm::vec2(window.DrawableSize());
            input.window = glm::vec2(window.WindowSize());
            ReadKeys(input, in);
            input.pointer = in.pointerScreen;
            std::array<UIButton*, FrameInput::MAX_BUTTONS> buttons{};
            if (!tapConsumed) {
                for (const PointerPress& press : in.pointerPresses) {
                    input.AddPress(press.screen);
                    if (UIButton* button = layout.ButtonAt(press.screen)) {
                        buttons[input.buttonCount] = button;
                        if (input.AddButton(ButtonEvent::Kind::Hold, button->GetGameObject())) {
                            heldButton = button;
                        }
                    }
                }
            }
            for (const PointerPress& release : in.pointerReleases) {
                input.AddRelease(release.screen);
                if (UIButton* button = heldButton.Get()) {
                    const bool onIt = layout.ButtonAt(release.screen) == button;
                    LogDebug("tap on " + button->GetGameObject().Path() + (onIt ? "" : ", let go beside it"));
                    buttons[input.buttonCount] = button;
                    input.AddButton(onIt ? ButtonEvent::Kind::ReleaseAndPress : ButtonEvent::Kind::Release,
                                    button->GetGameObject());
                    heldButton.Reset();
                }
            }
            joystickVisual = sdlInput.Joystick().IsHeld() ? in.joystickVisual : JoystickVisual{};
            input.joystick = sdlInput.Joystick().IsHeld() || glm::length(in.joystick) > 0.0f
                                 ? in.joystick
                                 : glm::vec2(0.0f);
            if (recorder) {
                recorder->Frame(input);
            }
            ApplyFrameInput(session, input, buttons);
            if (input.paused) {
                draw();
            } else if (recorder) {
                recorder->FrameRan(dt);
            }
        }
        ++frames;
        const bool screenshotRun =
            options.screenshotAfterFrames > 0 && frames >= options.screenshotAfterFrames;
        if (screenshotRun || (!viewer && session.Input().KeyPressed(Key::F12))) {
            std::string file = options.screenshotFile;
            if (file.empty() || !screenshotRun) {
                // Each press gets a file of its own, also several within one second.
                std::string stamp = FormatUtc(session.Clock().Now());
                std::replace(stamp.begin(), stamp.end(), ' ', '_');
                std::replace(stamp.begin(), stamp.end(), ':', '-');
                file = NextFreeFile(sessionOptions.dataDir, "screenshot-" + stamp, ".png").string();
            }
            const bool written = WriteScreenshotPng(file, window.DrawableSize());
            if (written) {
                LogInfo("screenshot written to " + file);
            } else {
                LogError("cannot write the screenshot " + file);
            }
            if (screenshotRun) {
                if (recorder) {
                    recorder->Quit(clockNow());
                }
                session.Quit();
                if (!written) {
                    std::cerr << "tarnwick: cannot write the screenshot " << file << "\n";
                    return EXIT_FAILURE;
                }
                return EXIT_SUCCESS;
            }
        }
        if (!viewer && in.Pressed(BackendKey::F9)) {
            BugReportFacts facts;
            facts.version = GameVersion();
            facts.platform = PlatformName();
            facts.window = window.WindowSize();
            facts.drawable = window.DrawableSize();
            facts.clock = FormatUtc(clockNow());
            facts.seed = sessionOptions.seed;
            facts.frames = frames;
            const auto dir = WriteBugReport(sessionOptions.dataDir, recorder.get(), facts);
            // Where it went, within the data folder the README names.
            if (dir) {
                notice = {"Bug report saved in the data folder:",
                          std::filesystem::relative(*dir, sessionOptions.dataDir).string()};
            } else {
                notice = {"The bug report could not be saved (see the log)"};
            }
            noticeSeconds = 6.0;
        }
        // The CPU's part of the frame: the game, the drawing commands and the screenshot, not the wait for
        // the display.
        meter.Add(realSeconds, static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency);
        window.SwapBuffers();
    }
    if (options.script != nullptr && !options.script->Failure().empty()) {
        return EXIT_FAILURE;
    }
    if (viewer) {
        return viewer->Replay().FirstDifferingFrame() == 0 && viewer->Replay().CheckpointsDiffering() == 0
                   ? 0
                   : 1;
    }
    return 0;
}

} // namespace tw
