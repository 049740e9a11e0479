// Runs the game program in a window under Xvfb on a fixture scene and checks that its screenshot shows
// the scene's colours where the scene puts them: the scene pass, OpenGL, the UI and the PNG writer.
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

bool Dominant(glm::vec3 c, int channel) {
    const float v = c[channel];
    return v > 0.35f && v > c[(channel + 1) % 3] * 1.8f && v > c[(channel + 2) % 3] * 1.8f;
}

TEST(WindowScreenshot, ShowsTheSceneColoursWhereTheSceneHasThem) {
    const auto xvfb = FindOnPath("xvfb-run");
    if (!xvfb) {
        GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb); the window test needs it";
    }
    TempDir dir;
    const std::string png = (dir.Path() / "shot.png").string();
    const std::string content = std::string(std::getenv("TW_SOURCE_DIR")) + "/tests/app/gl_content";
    const ChildResult run =
        RunChild({*xvfb, "-a", "-s", "-screen 0 1024x768x24", TW_GAME_PATH, "--width", "360", "--height",
                  "640", "--content-dir", content, "--data-dir", (dir.Path() / "data").string(),
                  "--screenshot-after-frames", "240", "--screenshot", png, "--log-level", "warn"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto image = LoadPng(png);
    ASSERT_TRUE(image.has_value()) << "no screenshot at " << png;
    ASSERT_EQ(image->width, 360);
    ASSERT_EQ(image->height, 640);
    // Looking straight down from 20 units with a 55 degree view: 1 world unit is about 30.7 pixels.
    EXPECT_TRUE(Dominant(image->At(88, 320), 0)) << "red box";
    EXPECT_TRUE(Dominant(image->At(272, 320), 2)) << "blue box";
    const glm::vec3 ground = image->At(180, 560);
    EXPECT_NEAR(ground.r, ground.g, 0.08f) << "grey ground";
    EXPECT_NEAR(ground.g, ground.b, 0.12f) << "grey ground";
    const glm::vec3 panel = image->At(180, 33);
    EXPECT_GT(std::min({panel.r, panel.g, panel.b}), 0.9f) << "white UI panel";
}

} // namespace
} // namespace tw::test
