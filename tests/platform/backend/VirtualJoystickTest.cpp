/*
 * Plays scripted pointer, gamepad and clock steps on a VirtualJoystick and checks the stick
 * vector, the ring's visibility and the knob's position. Most cases are rows of one table: a row's
 * steps run in order on a fresh stick and just the state after the last step is compared, so a row
 * has to end at the moment it is about. Two separate tests cover letting go by Release and
 * appending the stick to the UI draw data.
 */
#include "platform/backend/VirtualJoystick.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

enum class Action { Down, Move, Up, Pad, Time };

// What value means depends on the action: a position for Down and Move, the stick vector for Pad,
// seconds in x for Time, nothing for Up. The default pointer 1 is the main finger; rows that need
// another one name 2, 3 or 7.
struct Step {
    Action action;
    glm::vec2 value;
    long long pointer = 1;
};

struct JoystickCase {
    // Also becomes the name of the generated test, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    std::string name;
    std::vector<Step> steps;
    glm::vec2 output;
    bool visible;
    // Compared for visible rows alone; hidden ones leave it empty.
    glm::vec2 knob;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of JoystickCase.
// Failures then show the row's name instead of its raw bytes.
void PrintTo(const JoystickCase& c, std::ostream* os) {
    *os << c.name;
}

class VirtualJoystickTable : public testing::TestWithParam<JoystickCase> {};

// Ring radius 100 and dead zone 0.1 make the numbers easy to read: a drag of d pixels straight right,
// inside the ring and past the dead zone, reads d/100 (the game applies its own walking threshold, so the
// stick does not stretch the range a second time). A Time step sets the clock, in seconds.
TEST_P(VirtualJoystickTable, FollowsTheDrag) {
    // A row without a Time step never sets the clock, so its press and release fall at the same
    // moment and a drag past the dead zone counts as a flick when let go.
    VirtualJoystick stick(VirtualJoystickSettings{100.0f, 0.1f, 0.2f});
    for (const Step& step : GetParam().steps) {
        switch (step.action) {
        case Action::Down:
            stick.PointerDown(step.pointer, step.value);
            break;
        case Action::Move:
            stick.PointerMove(step.pointer, step.value);
            break;
        case Action::Up:
            stick.PointerUp(step.pointer);
            break;
        case Action::Pad:
            stick.SetGamepadStick(step.value);
            break;
        case Action::Time:
            // Time does nothing but move the clock, so its place among the steps matters: before
            // Up it decides whether the release is a flick, after Up it decides whether the flick
            // has run out.
            stick.SetTime(step.value.x);
            break;
        }
    }
    const glm::vec2 output = stick.Output();
    EXPECT_NEAR(output.x, GetParam().output.x, 1e-4f);
    EXPECT_NEAR(output.y, GetParam().output.y, 1e-4f);
    // Holds for each row whatever its expected output; the small slack allows for rounding when a
    // vector is scaled down to length 1.
    EXPECT_LE(glm::length(output), 1.0f + 1e-5f);
    const JoystickVisual visual = stick.Visual();
    EXPECT_EQ(visual.visible, GetParam().visible);
    if (GetParam().visible) {
        EXPECT_NEAR(visual.knob.x, GetParam().knob.x, 1e-3f);
        EXPECT_NEAR(visual.knob.y, GetParam().knob.y, 1e-3f);
        EXPECT_EQ(visual.ringRadius, 100.0f);
    }
}

const glm::vec2 CENTRE{200.0f, 700.0f};

// Some rows worked out: a drag of (300, -400) is 500 long, so the knob stops 100 along it at (60,
// -80) and the output, with y flipped, is (0.6, 0.8). A drag of (6, 6) is about 8.5 long, under
// the 10 pixel dead zone, so the output is zero though the knob still follows. The pad at (0.1,
// 0.1) is about 0.14 long and yields to touch; at (1, 1) it is about 1.41 long and is scaled to
// 0.707 on both axes. Presses at 10.0 seconds flick until 10.5.
INSTANTIATE_TEST_SUITE_P(
    Input, VirtualJoystickTable,
    testing::Values(
        JoystickCase{"NothingPressed", {}, {0, 0}, false, {}},
        JoystickCase{"PressAppearsWhereItWentDown", {{Action::Down, CENTRE}}, {0, 0}, true, CENTRE},
        JoystickCase{"DragRightInsideRing",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(55, 0)}},
                     {0.55f, 0},
                     true,
                     CENTRE + glm::vec2(55, 0)},
        // Screen y grows downward: dragging up reads +y.
        JoystickCase{"DragUpIsPlusY",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(0, -55)}},
                     {0, 0.55f},
                     true,
                     CENTRE + glm::vec2(0, -55)},
        JoystickCase{"DragOutsideRingClampsKnob",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(300, -400)}},
                     {0.6f, 0.8f},
                     true,
                     CENTRE + glm::vec2(60, -80)},
        JoystickCase{"InsideDeadZoneIsZero",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(6, 6)}},
                     {0, 0},
                     true,
                     CENTRE + glm::vec2(6, 6)},
        JoystickCase{"ReleaseHidesAndZeroes",
                     {{Action::Down, CENTRE},
                      {Action::Move, CENTRE + glm::vec2(80, 0)},
                      {Action::Time, {0.7f, 0}},
                      {Action::Up, {}}},
                     {0, 0},
                     false,
                     {}},
        JoystickCase{"JustPastTheDeadZoneReadsItsOwnLength",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(0, -20)}},
                     {0, 0.2f},
                     true,
                     CENTRE + glm::vec2(0, -20)},
        // A flick let go within half a second keeps pushing as it was, hidden, until half a second
        // after the press; then it stops.
        JoystickCase{"QuickFlickKeepsPushing",
                     {{Action::Time, {10.0f, 0}},
                      {Action::Down, CENTRE},
                      {Action::Move, CENTRE + glm::vec2(0, -70)},
                      {Action::Time, {10.1f, 0}},
                      {Action::Up, {}},
                      {Action::Time, {10.45f, 0}}},
                     {0, 0.7f},
                     false,
                     {}},
        JoystickCase{"QuickFlickEndsHalfASecondAfterThePress",
                     {{Action::Time, {10.0f, 0}},
                      {Action::Down, CENTRE},
                      {Action::Move, CENTRE + glm::vec2(0, -70)},
                      {Action::Time, {10.1f, 0}},
                      {Action::Up, {}},
                      {Action::Time, {10.5f, 0}}},
                     {0, 0},
                     false,
                     {}},
        JoystickCase{"ATapInsideTheDeadZoneIsNoFlick",
                     {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(5, 0)}, {Action::Up, {}}},
                     {0, 0},
                     false,
                     {}},
        JoystickCase{"ANewPressEndsAFlick",
                     {{Action::Down, CENTRE},
                      {Action::Move, CENTRE + glm::vec2(0, -70)},
                      {Action::Up, {}},
                      {Action::Down, CENTRE}},
                     {0, 0},
                     true,
                     CENTRE},
        JoystickCase{"SecondFingerIsIgnored",
                     {{Action::Down, CENTRE},
                      {Action::Down, CENTRE + glm::vec2(50, 50), 2},
                      {Action::Move, CENTRE + glm::vec2(0, 90), 2},
                      {Action::Up, {}, 2}},
                     {0, 0},
                     true,
                     CENTRE},
        JoystickCase{
            "OtherFingerUpKeepsTheStick",
            {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(-55, 0)}, {Action::Up, {}, 7}},
            {-0.55f, 0},
            true,
            CENTRE + glm::vec2(-55, 0)},
        JoystickCase{
            "GamepadWinsOutsideItsDeadZone",
            {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(55, 0)}, {Action::Pad, {0, 0.6f}}},
            {0, 0.6f},
            true,
            CENTRE + glm::vec2(55, 0)},
        JoystickCase{
            "GamepadInsideItsDeadZoneYieldsToTouch",
            {{Action::Down, CENTRE}, {Action::Move, CENTRE + glm::vec2(55, 0)}, {Action::Pad, {0.1f, 0.1f}}},
            {0.55f, 0},
            true,
            CENTRE + glm::vec2(55, 0)},
        JoystickCase{"GamepadAloneIsClampedToOne",
                     {{Action::Pad, {1.0f, 1.0f}}},
                     {0.70710678f, 0.70710678f},
                     false,
                     {}},
        JoystickCase{"PressAgainAfterReleaseStartsAfresh",
                     {{Action::Down, CENTRE},
                      {Action::Up, {}},
                      {Action::Down, {10, 10}, 3},
                      {Action::Move, {10, 65}, 3}},
                     {0, -0.55f},
                     true,
                     {10, 65}}),
    [](const testing::TestParamInfo<JoystickCase>& caseInfo) { return caseInfo.param.name; });

TEST(VirtualJoystick, ReleaseForgetsAHeldPointer) {
    VirtualJoystick stick;
    stick.PointerDown(VirtualJoystick::MOUSE_POINTER, CENTRE);
    stick.PointerMove(VirtualJoystick::MOUSE_POINTER, CENTRE + glm::vec2(80, 0));
    // Release differs from PointerUp in leaving no flick behind, even straight after a drag.
    stick.Release();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(stick.Output(), glm::vec2(0.0f));
    // A move from a pointer that was let go must not start the stick again; that takes a new
    // PointerDown.
    stick.PointerMove(VirtualJoystick::MOUSE_POINTER, CENTRE + glm::vec2(80, 0));
    EXPECT_EQ(stick.Output(), glm::vec2(0.0f));
}

TEST(VirtualJoystick, DrawsOnlyWhileVisible) {
    UiDrawData ui;
    // A default visual is hidden and must add nothing, which also leaves ui empty for the visible
    // case below.
    AppendJoystickUi(JoystickVisual{}, ui);
    EXPECT_TRUE(ui.commands.empty());
    AppendJoystickUi(JoystickVisual{true, CENTRE, CENTRE + glm::vec2(20, 0), 85.0f}, ui);
    EXPECT_FALSE(ui.commands.empty());
}

} // namespace
} // namespace tw
