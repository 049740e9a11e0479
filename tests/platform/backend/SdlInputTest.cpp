/*
 * Feeds hand-built SDL events through SdlInput one frame at a time and checks the BackendInput
 * that comes out. Small builders fill one event each; the fixture runs a frame as BeginFrame,
 * HandleEvent per event, then EndFrame, on a clock the test sets by hand. The frames of a test
 * share one SdlInput, so held keys, a drag and the last gamepad axis carry over between Frame
 * calls, while presses and window events last a single frame. The order of those calls is
 * therefore part of what is tested.
 */
#include "platform/backend/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace tw {
namespace {

// 540x960 points on a 2x high-DPI drawable: UI scale 2, design pixels = points.
const glm::vec2 WINDOW{540.0f, 960.0f};
const glm::vec2 DRAWABLE{1080.0f, 1920.0f};

// Coordinates are window points, as SDL reports them for a mouse. Passing SDL_TOUCH_MOUSEID as
// which marks the event as the copy SDL makes of a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// Unlike the mouse, a finger's position is a fraction of the window: (0.5, 0.75) of 540x960 is the
// point (270, 720).
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 5) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

class SdlInputFeed : public testing::Test {
protected:
    // Plays one whole frame and hands back a reference, not a copy, so check a result before
    // calling Frame again. An empty list still runs a frame, which lets a flick run out with no
    // event.
    const BackendInput& Frame(std::initializer_list<SDL_Event> events) {
        m_Input.BeginFrame(WINDOW, DRAWABLE);
        for (const SDL_Event& event : events) {
            m_Input.HandleEvent(event);
        }
        return m_Input.EndFrame();
    }

    SdlInputFeed() {
        // The lambda holds the fixture's address and reads m_Now when called, so assigning m_Now
        // before the next Frame is enough to move time.
        m_Input.SetClock([this] { return m_Now; });
    }

    SdlInput m_Input{VirtualJoystickSettings{100.0f, 0.1f, 0.2f}};
    // In seconds. A press made before a test changes this happens at 0, which puts the end of a
    // flick at 0.5.
    double m_Now = 0.0;
};

TEST_F(SdlInputFeed, MouseDragDrivesTheJoystickInDesignPixels) {
    const BackendInput& down = Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 200, 700)});
    ASSERT_EQ(down.pointerPresses.size(), 1u);
    // The point (200, 700) times the 2x drawable is pixel (400, 1400); dividing by the UI scale of
    // 2 gives the design position (200, 700) again.
    EXPECT_EQ(down.pointerPresses[0].screen, glm::vec2(400.0f, 1400.0f));
    EXPECT_EQ(down.pointerPresses[0].design, glm::vec2(200.0f, 700.0f));
    EXPECT_TRUE(down.joystickVisual.visible);
    EXPECT_EQ(down.joystickVisual.centre, glm::vec2(200.0f, 700.0f));

    const BackendInput& drag = Frame({MouseMotion(255, 700)});
    EXPECT_TRUE(drag.pointerPresses.empty());
    EXPECT_NEAR(drag.joystick.x, 0.55f, 1e-4f);
    EXPECT_NEAR(drag.joystick.y, 0.0f, 1e-4f);

    // Let go a moment after the press: the flick keeps pushing, hidden, until half a second after it.
    m_Now = 0.2;
    const BackendInput& up = Frame({MouseButton(SDL_MOUSEBUTTONUP, 255, 700)});
    EXPECT_EQ(up.pointerReleases.size(), 1u);
    EXPECT_FALSE(up.joystickVisual.visible);
    EXPECT_NEAR(up.joystick.x, 0.55f, 1e-4f);
    // The half second counts from the press at 0, not from the release at 0.2, and its end is
    // exclusive: 0.49 still pushes, 0.5 reads zero.
    m_Now = 0.49;
    EXPECT_NEAR(Frame({}).joystick.x, 0.55f, 1e-4f);
    m_Now = 0.5;
    EXPECT_EQ(Frame({}).joystick, glm::vec2(0.0f));
}

TEST_F(SdlInputFeed, ADragHeldPastHalfASecondStopsWhenLetGo) {
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 200, 700)});
    Frame({MouseMotion(200, 620)});
    // The 80 pixel drag would read 0.8, but 0.8 seconds is past the flick limit, so the release
    // stops the stick in the same frame.
    m_Now = 0.8;
    const BackendInput& up = Frame({MouseButton(SDL_MOUSEBUTTONUP, 200, 620)});
    EXPECT_EQ(up.joystick, glm::vec2(0.0f));
}

TEST_F(SdlInputFeed, TouchDrivesTheJoystickAndItsMouseEchoIsDropped) {
    const BackendInput& down = Frame(
        {Finger(SDL_FINGERDOWN, 0.5f, 0.75f), MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)});
    // Two events went in and one press comes out: counting the mouse copy as well would report
    // each tap twice.
    ASSERT_EQ(down.pointerPresses.size(), 1u);
    EXPECT_EQ(down.pointerPresses[0].design, glm::vec2(270.0f, 720.0f));
    // Dragging up (screen y shrinks) reads +y.
    const BackendInput& drag = Frame(
        {Finger(SDL_FINGERMOTION, 0.5f, 0.75f - 55.0f / 960.0f), MouseMotion(10, 500, SDL_TOUCH_MOUSEID)});
    // The finger moved 55/960 of the height, which is 55 design pixels of a 100 pixel ring, hence
    // 0.55. The ring stays centred on the press.
    EXPECT_NEAR(drag.joystick.x, 0.0f, 1e-4f);
    EXPECT_NEAR(drag.joystick.y, 0.55f, 1e-3f);
    EXPECT_EQ(drag.joystickVisual.centre, glm::vec2(270.0f, 720.0f));
    const BackendInput& up =
        Frame({Finger(SDL_FINGERUP, 0.5f, 0.7f), MouseButton(SDL_MOUSEBUTTONUP, 10, 500, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(up.pointerReleases.size(), 1u);
    EXPECT_FALSE(up.joystickVisual.visible);
}

TEST_F(SdlInputFeed, KeysArePressedOnceAndHeldUntilReleased) {
    const BackendInput& first = Frame({KeyEvent(SDL_KEYDOWN, SDLK_a), KeyEvent(SDL_KEYDOWN, SDLK_F12)});
    EXPECT_TRUE(first.Pressed(BackendKey::A));
    EXPECT_TRUE(first.Held(BackendKey::A));
    EXPECT_TRUE(first.Pressed(BackendKey::F12));
    const BackendInput& repeat = Frame({KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE, 1)});
    EXPECT_FALSE(repeat.Pressed(BackendKey::A));
    EXPECT_TRUE(repeat.Held(BackendKey::A));
    // F12 was not released, yet Pressed is false: it reports the frame a key goes down, while Held
    // reports the state.
    EXPECT_FALSE(repeat.Pressed(BackendKey::F12));
    const BackendInput& released = Frame({KeyEvent(SDL_KEYUP, SDLK_a)});
    EXPECT_FALSE(released.Held(BackendKey::A));
    EXPECT_FALSE(released.Pressed(BackendKey::D));
}

TEST_F(SdlInputFeed, EveryTapBetweenTwoFramesIsCounted) {
    // xdotool's "key d" three times: each goes down and up before the next frame samples anything.
    const BackendInput& taps =
        Frame({KeyEvent(SDL_KEYDOWN, SDLK_d), KeyEvent(SDL_KEYUP, SDLK_d), KeyEvent(SDL_KEYDOWN, SDLK_d),
               KeyEvent(SDL_KEYUP, SDLK_d), KeyEvent(SDL_KEYDOWN, SDLK_d), KeyEvent(SDL_KEYUP, SDLK_d),
               KeyEvent(SDL_KEYDOWN, SDLK_d, KMOD_NONE, 1)});
    // The last event has its repeat flag set, so it adds nothing even though it follows a key-up:
    // three real key-downs make 3.
    EXPECT_EQ(taps.Presses(BackendKey::D), 3);
    EXPECT_EQ(Frame({}).Presses(BackendKey::D), 0);
}

TEST_F(SdlInputFeed, AltEnterAsksForFullscreenAndPlainEnterDoesNot) {
    EXPECT_FALSE(Frame({KeyEvent(SDL_KEYDOWN, SDLK_RETURN)}).fullscreenToggle);
    Frame({KeyEvent(SDL_KEYUP, SDLK_RETURN)});
    // Alt is read from the modifiers of the Return event itself; no key event for Alt is sent.
    const BackendInput& alt = Frame({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)});
    EXPECT_TRUE(alt.fullscreenToggle);
    EXPECT_TRUE(alt.Pressed(BackendKey::Return));
    EXPECT_FALSE(Frame({}).fullscreenToggle);
}

TEST_F(SdlInputFeed, LosingFocusReleasesEverything) {
    Frame({KeyEvent(SDL_KEYDOWN, SDLK_d), MouseButton(SDL_MOUSEBUTTONDOWN, 200, 700), MouseMotion(260, 700)});
    // No key-up or button-up arrives, so losing focus must clear the state itself. The clock still
    // reads 0, where an ordinary release would leave the 60 pixel drag pushing as a flick; here
    // the stick must read zero at once.
    const BackendInput& lost = Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_TRUE(lost.focusLost);
    EXPECT_FALSE(lost.Held(BackendKey::D));
    EXPECT_FALSE(lost.pointerHeld);
    EXPECT_FALSE(lost.joystickVisual.visible);
    EXPECT_EQ(lost.joystick, glm::vec2(0.0f));
    const BackendInput& back = Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(back.focusGained);
    EXPECT_FALSE(back.focusLost);
}

TEST_F(SdlInputFeed, WindowStateAndQuitLastOneFrame) {
    const BackendInput& events =
        Frame({WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED),
               WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), SDL_Event{SDL_QUIT}});
    EXPECT_TRUE(events.minimized);
    EXPECT_TRUE(events.restored);
    EXPECT_TRUE(events.resized);
    EXPECT_TRUE(events.quitRequested);
    const BackendInput& next = Frame({});
    EXPECT_FALSE(next.minimized);
    EXPECT_FALSE(next.quitRequested);
}

TEST_F(SdlInputFeed, GamepadStickFeedsTheJoystick) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    axis.caxis.value = -32767;
    const BackendInput& pushed = Frame({axis});
    // SDL's vertical axis is negative when pushed up, so -32767 has to come out as +1.
    EXPECT_NEAR(pushed.joystick.y, 1.0f, 1e-4f);
    axis.caxis.value = 0;
    EXPECT_EQ(Frame({axis}).joystick, glm::vec2(0.0f));
}

} // namespace
} // namespace tw

namespace tw {
namespace {

TEST_F(SdlInputFeed, APressTheUiTakesNeverMovesTheStick) {
    // The UI owns the top half of the drawable.
    m_Input.SetJoystickFilter([](glm::vec2 screen) { return screen.y > 960.0f; });
    const BackendInput& down = Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 200, 300)});
    EXPECT_EQ(down.pointerPresses.size(), 1u) << "the UI still hears the press";
    EXPECT_FALSE(down.joystickVisual.visible);
    // Dragged down into the open world, it still belongs to the UI.
    const BackendInput& drag = Frame({MouseMotion(200, 800)});
    EXPECT_EQ(drag.joystick, glm::vec2(0.0f));
    EXPECT_FALSE(drag.joystickVisual.visible);
    // Ends the refused mouse press, so the finger that follows starts with no pointer down.
    Frame({MouseButton(SDL_MOUSEBUTTONUP, 200, 800)});

    const BackendInput& world = Frame({Finger(SDL_FINGERDOWN, 0.5f, 0.75f)});
    EXPECT_TRUE(world.joystickVisual.visible);
    EXPECT_GT(Frame({Finger(SDL_FINGERMOTION, 0.6f, 0.75f)}).joystick.x, 0.0f);
}

TEST_F(SdlInputFeed, AHiddenStickLetsGoAndReadsZeroGamepadIncluded) {
    Frame({MouseButton(SDL_MOUSEBUTTONDOWN, 200, 700), MouseMotion(260, 700)});
    // Disabling in the middle of a drag drops the held pointer, and the later move to 280 does not
    // pick it up again.
    m_Input.SetJoystickEnabled(false);
    const BackendInput& hidden = Frame({MouseMotion(280, 700)});
    EXPECT_EQ(hidden.joystick, glm::vec2(0.0f));
    EXPECT_FALSE(hidden.joystickVisual.visible);
    EXPECT_FALSE(m_Input.Joystick().IsHeld());
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = 32767;
    EXPECT_EQ(
        Frame({axis, MouseButton(SDL_MOUSEBUTTONUP, 280, 700), MouseButton(SDL_MOUSEBUTTONDOWN, 200, 700)})
            .joystick,
        glm::vec2(0.0f));
    EXPECT_FALSE(m_Input.Joystick().IsHeld()) << "a press while hidden starts nothing";

    m_Input.SetJoystickEnabled(true);
    // No axis event comes in this frame: the 32767 received while hidden was remembered, and only
    // its effect was held back.
    EXPECT_NEAR(Frame({}).joystick.x, 1.0f, 1e-4f) << "the gamepad stick counts again once shown";
}

} // namespace
} // namespace tw
