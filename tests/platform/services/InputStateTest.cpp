/*
 * Covers joystick clamping and the per-frame bookkeeping of keys and pointer. The joystick table
 * checks length and direction after the dead zone is applied. The key and pointer tests follow one
 * pattern: BeginFrame clears the edges of the last frame, input is reported, and then the edge and
 * held states are read. Keys can also be reported as a number of presses, which are queued and
 * shown one per frame.
 */
#include "platform/services/InputState.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

namespace tw {
namespace {

// An expectedLength of 0 asks for exactly the zero vector, with no tolerance.
struct JoystickCase {
    const char* label;
    glm::vec2 raw;
    float deadZone;
    float expectedLength;
};

void PrintTo(const JoystickCase& c, std::ostream* os) {
    *os << c.label;
}

class ClampJoystickCases : public testing::TestWithParam<JoystickCase> {};

TEST_P(ClampJoystickCases, LengthAndDirection) {
    const JoystickCase& c = GetParam();
    // The range between the dead zone and 1 is stretched to 0 to 1 and capped there. A raw length
    // of 0.6 with a dead zone of 0.2 gives (0.6 - 0.2) / 0.8 = 0.5.
    const glm::vec2 out = ClampJoystick(c.raw, c.deadZone);
    const float length = std::sqrt(out.x * out.x + out.y * out.y);
    EXPECT_NEAR(length, c.expectedLength, 1e-6F);
    EXPECT_LE(length, 1.0F + 1e-6F);
    if (c.expectedLength > 0.0F) {
        // Same direction: the cross product vanishes and the dot product is positive.
        EXPECT_NEAR(out.x * c.raw.y - out.y * c.raw.x, 0.0F, 1e-5F);
        EXPECT_GT(out.x * c.raw.x + out.y * c.raw.y, 0.0F);
    } else {
        EXPECT_EQ(out, glm::vec2(0.0F));
    }
}

// The edge itself belongs to the dead zone, and a negative dead zone acts like none. A dead zone
// of 1 leaves no range to stretch, where the formula would divide by zero. NaN input must give
// zero. The labels contain spaces, which test names may not, so the cases keep their default
// numbering.
INSTANTIATE_TEST_SUITE_P(InputState, ClampJoystickCases,
                         testing::Values(JoystickCase{"zero", {0.0F, 0.0F}, 0.2F, 0.0F},
                                         JoystickCase{"inside dead zone", {0.1F, 0.1F}, 0.2F, 0.0F},
                                         JoystickCase{"on dead zone edge", {0.0F, 0.2F}, 0.2F, 0.0F},
                                         JoystickCase{"halfway", {0.6F, 0.0F}, 0.2F, 0.5F},
                                         JoystickCase{"rim", {0.6F, 0.8F}, 0.2F, 1.0F},
                                         JoystickCase{"beyond rim", {-3.0F, 4.0F}, 0.2F, 1.0F},
                                         JoystickCase{"diagonal drag", {120.0F, -90.0F}, 0.1F, 1.0F},
                                         JoystickCase{"no dead zone", {0.3F, -0.4F}, 0.0F, 0.5F},
                                         JoystickCase{"negative dead zone", {0.3F, 0.4F}, -1.0F, 0.5F},
                                         JoystickCase{"dead zone covers all", {0.6F, 0.8F}, 1.0F, 0.0F},
                                         JoystickCase{"nan", {std::nanf(""), 0.5F}, 0.2F, 0.0F}));

TEST(InputState, KeyEdgesLastOneFrame) {
    InputState input;
    input.BeginFrame();
    input.SetKey(Key::A, true);
    EXPECT_TRUE(input.KeyHeld(Key::A));
    EXPECT_TRUE(input.KeyPressed(Key::A));
    EXPECT_FALSE(input.KeyHeld(Key::D));

    // Starting a frame drops the pressed edge but keeps the key held, so a repeated down report
    // adds no new press.
    input.BeginFrame();
    input.SetKey(Key::A, true); // auto-repeat
    EXPECT_TRUE(input.KeyHeld(Key::A));
    EXPECT_FALSE(input.KeyPressed(Key::A));

    input.BeginFrame();
    input.SetKey(Key::A, false);
    EXPECT_FALSE(input.KeyHeld(Key::A));
    EXPECT_TRUE(input.KeyReleased(Key::A));

    input.BeginFrame();
    EXPECT_FALSE(input.KeyReleased(Key::A));
}

// Frames until the key stops reading as pressed, reporting no new presses after the first frame.
int FramesPressed(InputState& input, Key key) {
    int frames = 0;
    // The limit turns a key that never stops reading as pressed into a wrong count instead of an
    // endless loop.
    while (input.KeyPressed(key) && frames < 100) {
        ++frames;
        input.BeginFrame();
        // Reports no new presses and an unchanged held state, so a further press can come just
        // from the queue. The caller's input is left on the first frame without one.
        input.ReportKey(key, 0, input.KeyHeld(key));
    }
    return frames;
}

TEST(InputState, TapsFasterThanFramesReachTheGameOnePerFrame) {
    InputState input;
    input.BeginFrame();
    // Three taps between two frames, the key up again at the frame's end.
    input.ReportKey(Key::D, 3, false);
    EXPECT_FALSE(input.KeyHeld(Key::D));
    EXPECT_TRUE(input.KeyReleased(Key::D));
    // The current frame shows the first tap and two more are queued, so the count is 3 although
    // the key was reported once.
    EXPECT_EQ(FramesPressed(input, Key::D), 3);
    EXPECT_FALSE(input.KeyReleased(Key::D));
}

TEST(InputState, APressHeldDownCountsOnce) {
    InputState input;
    input.BeginFrame();
    input.ReportKey(Key::A, 1, true);
    EXPECT_EQ(FramesPressed(input, Key::A), 1);
    EXPECT_TRUE(input.KeyHeld(Key::A));
    // A press while one is still queued waits its turn.
    input.BeginFrame();
    // One of these two presses shows at once and the other waits. The next frame shows that one
    // while the new press queues behind it, so two pressed frames remain to be counted.
    input.ReportKey(Key::F12, 2, false);
    input.BeginFrame();
    input.ReportKey(Key::F12, 1, false);
    EXPECT_EQ(FramesPressed(input, Key::F12), 2);
}

// The down and up flags last for one frame, while held stays set from press to release. Move and
// release both update the position.
TEST(InputState, PointerPressHoldRelease) {
    InputState input;
    input.BeginFrame();
    input.PointerPress({10.0F, 20.0F});
    EXPECT_TRUE(input.pointer.down);
    EXPECT_TRUE(input.pointer.held);
    EXPECT_EQ(input.pointer.position, glm::vec2(10.0F, 20.0F));

    input.BeginFrame();
    input.PointerMove({15.0F, 25.0F});
    EXPECT_FALSE(input.pointer.down);
    EXPECT_TRUE(input.pointer.held);

    input.BeginFrame();
    input.PointerRelease({16.0F, 26.0F});
    EXPECT_TRUE(input.pointer.up);
    EXPECT_FALSE(input.pointer.held);
    EXPECT_EQ(input.pointer.position, glm::vec2(16.0F, 26.0F));

    // A tap inside one frame shows both edges.
    input.BeginFrame();
    // With no BeginFrame between press and release, the down edge must survive the release, or a
    // quick tap would be lost.
    input.PointerPress({1.0F, 1.0F});
    input.PointerRelease({1.0F, 1.0F});
    EXPECT_TRUE(input.pointer.down);
    EXPECT_TRUE(input.pointer.up);
    EXPECT_FALSE(input.pointer.held);
}

} // namespace
} // namespace tw
