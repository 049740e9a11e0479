// Runs tw_render_demo under Xvfb and checks its screenshots: the whole path from RenderFrame through
// OpenGL, ImGui and the PNG writer, on Mesa's software rasteriser.
#include "app/demo/ColorFixture.h"
#include "platform/render/RenderFrame.h"
#include "support/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::ChildResult;
using test::FindOnPath;
using test::Image;
using test::LoadPng;
using test::RunUnderXvfb;

// Passed to the demo as its window size and used again to project positions, so the two must agree
// for the pixel checks to hit their targets.
constexpr int WIDTH = 360;
constexpr int HEIGHT = 640;

float MaxComponent(glm::vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Reads the number after the first " key=" in the output, or -1 if there is none. The leading
// space stops "draw_calls" from matching inside "max_draw_calls". The 2 skips that space and the
// equals sign: for "crops" the digits begin 7 characters after the match.
int StatValue(const std::string& output, const std::string& key) {
    const std::size_t at = output.find(" " + key + "=");
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoi(output.c_str() + at + key.size() + 2);
}

class DemoScreenshot : public testing::Test {
protected:
    void SetUp() override {
        m_Xvfb = FindOnPath("xvfb-run");
        if (!m_Xvfb) {
            GTEST_SKIP()
                << "xvfb-run is not installed (Debian package xvfb); the GL screenshot test needs it";
        }
        // Process id and test name keep tests running at the same time from overwriting each
        // other's picture.
        m_Png = (std::filesystem::temp_directory_path() /
                 ("tw_render_demo_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                    .string();
    }

    // Also runs after a skip, when m_Png is still empty. The error_code overload reports failure
    // through its argument instead of throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(m_Png, ignored);
    }

    // Renders a fixed number of frames and then saves to m_Png. Dereferencing m_Xvfb is valid
    // because SetUp skips the test body when it is empty.
    ChildResult RunDemo(std::vector<std::string> demoArgs, int frames) {
        std::vector<std::string> program{
            TW_RENDER_DEMO_PATH,    "--width",    std::to_string(WIDTH),       "--height",
            std::to_string(HEIGHT), "--no-vsync", "--screenshot-after-frames", std::to_string(frames),
            "--screenshot",         m_Png};
        program.insert(program.end(), demoArgs.begin(), demoArgs.end());
        return RunUnderXvfb(*m_Xvfb, program, m_Png);
    }

    std::optional<std::string> m_Xvfb;
    std::string m_Png;
};

// Compares a single pixel by its worst channel; 0.04 is about 10 steps of 255. The ASSERT leaves
// only this helper, so the calling test goes on to its remaining points.
void ExpectColor(const Image& image, glm::vec2 at, glm::vec3 expected, const std::string& what) {
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height) << what << " is off screen";
    const glm::vec3 got = image.At(x, y);
    const float error = MaxComponent(glm::abs(got - expected));
    EXPECT_LT(error, 0.04f) << what << " at " << x << "," << y << ": got " << got.r << " " << got.g << " "
                            << got.b << ", expected " << expected.r << " " << expected.g << " " << expected.b;
}

// Expected positions come from projecting the fixture's objects through its camera here in the
// test, so a flipped or shifted picture puts the wrong colour under them.
TEST_F(DemoScreenshot, FlatColoursLandWhereTheCameraPutsThem) {
    const ChildResult result = RunDemo({"--fixture", "colors"}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::optional<Image> image = LoadPng(m_Png);
    ASSERT_TRUE(image.has_value()) << "no screenshot at " << m_Png << "\n" << result.output;
    ASSERT_EQ(image->width, WIDTH);
    ASSERT_EQ(image->height, HEIGHT);

    const glm::vec2 screen(WIDTH, HEIGHT);
    const CameraView camera = ColorFixtureCamera();
    for (const ColorFixtureObject& object : COLOR_FIXTURE_OBJECTS) {
        const std::optional<glm::vec3> at = camera.WorldToScreen(object.position, screen);
        ASSERT_TRUE(at.has_value());
        ExpectColor(*image, glm::vec2(*at), glm::vec3(object.color),
                    "object at x=" + std::to_string(object.position.x) +
                        " y=" + std::to_string(object.position.y));
    }
    // The sky runs from its top colour to its bottom colour between the objects.
    ExpectColor(*image, glm::vec2(WIDTH * 0.5f, 1.0f), glm::vec3(COLOR_FIXTURE_SKY_TOP), "sky top");
    // Both sky samples lie one pixel inside the edge: rows 1 and 638 of 0 to 639.
    ExpectColor(*image, glm::vec2(WIDTH * 0.5f, HEIGHT - 2.0f), glm::vec3(COLOR_FIXTURE_SKY_BOTTOM),
                "sky bottom");
    // The panel rectangle is in unscaled UI units and needs this factor to become pixels.
    const float uiScale = UiScaleForHeight(static_cast<float>(HEIGHT));
    ExpectColor(*image, COLOR_FIXTURE_PANEL.Centre() * uiScale, glm::vec3(COLOR_FIXTURE_PANEL_COLOR),
                "UI panel");
}

// Drawing 500 instances one at a time would take at least 500 calls, so the limit of 40 holds only
// if they are batched.
TEST_F(DemoScreenshot, SceneOfFiveHundredObjectsTakesFewDrawCalls) {
    const ChildResult result = RunDemo({"--demo-drag"}, 200);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_GE(StatValue(result.output, "crops"), 500) << result.output;
    EXPECT_GE(StatValue(result.output, "instances"), 500) << result.output;
    const int drawCalls = StatValue(result.output, "max_draw_calls");
    // Needed beside the upper limit: a missing statistic reads as -1 and would pass that one.
    EXPECT_GT(drawCalls, 0) << result.output;
    EXPECT_LE(drawCalls, 40) << result.output;
    EXPECT_GT(StatValue(result.output, "ui_draw_calls"), 0) << result.output;

    const std::optional<Image> image = LoadPng(m_Png);
    ASSERT_TRUE(image.has_value()) << result.output;
    // A lit grassy field: much of the frame is green, and it is not one flat colour.
    int green = 0;
    // The bounds start reversed, so the first sample replaces both.
    glm::vec3 lo(1.0f);
    glm::vec3 hi(0.0f);
    for (int y = 0; y < image->height; y += 4) {
        for (int x = 0; x < image->width; x += 4) {
            const glm::vec3 c = image->At(x, y);
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
            if (c.g > c.r + 0.08f && c.g > c.b + 0.08f) {
                ++green;
            }
        }
    }
    // 90 * 160 = 14400 samples, of which more than 2880 must be clearly green. Some channel must
    // also span over half its range, which a flat green frame would not.
    const int samples = (image->width / 4) * (image->height / 4);
    EXPECT_GT(green, samples / 5);
    EXPECT_GT(MaxComponent(hi - lo), 0.5f);
}

} // namespace
} // namespace tw
