// Runs tw_render_demo under Xvfb and checks its screenshots: the whole path from RenderFrame through
// OpenGL, ImGui and the PNG writer, on Mesa's software rasteriser.
#include "app/demo/ColorFixture.h"
#include "platform/render/RenderFrame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <stb_image.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tw {
namespace {

constexpr int WIDTH = 360;
constexpr int HEIGHT = 640;

struct ChildResult {
    int exitCode = -1;
    std::string output;
};

std::optional<std::string> FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string paths = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        const std::string candidate = paths.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// posix_spawn with the arguments as a vector: nothing goes through a shell.
ChildResult RunChild(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    std::string asanOptions = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("ASAN_OPTIONS=")) {
            asanOptions = entry + ":";
        } else {
            env.push_back(entry);
        }
    }
    env.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    // In a sanitizer build the demo keeps every memory check but leak detection: Mesa and D-Bus leave
    // allocations behind in modules they have already unloaded, which cannot be told apart or suppressed.
    env.push_back(asanOptions + "detect_leaks=0");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int pipeFds[2];
    ChildResult result;
    if (pipe(pipeFds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof(buffer))) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

float MaxComponent(glm::vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}

int StatValue(const std::string& output, const std::string& key) {
    const std::size_t at = output.find(" " + key + "=");
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoi(output.c_str() + at + key.size() + 2);
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    glm::vec3 At(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
    }
};

std::optional<Image> LoadPng(const std::string& path) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (data == nullptr) {
        return std::nullopt;
    }
    image.rgb.assign(data, data + static_cast<std::size_t>(image.width) *
                                      static_cast<std::size_t>(image.height) * 3);
    stbi_image_free(data);
    return image;
}

class DemoScreenshot : public testing::Test {
protected:
    void SetUp() override {
        m_Xvfb = FindOnPath("xvfb-run");
        if (!m_Xvfb) {
            GTEST_SKIP()
                << "xvfb-run is not installed (Debian package xvfb); the GL screenshot test needs it";
        }
        m_Png = (std::filesystem::temp_directory_path() /
                 ("tw_render_demo_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                    .string();
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(m_Png, ignored);
    }

    // Several xvfb-run -a started at once can race for one display number; the loser fails at start-up
    // and simply goes again.
    ChildResult RunDemo(std::vector<std::string> demoArgs, int frames) {
        std::vector<std::string> args{*m_Xvfb,
                                      "-a",
                                      "-s",
                                      "-screen 0 1280x1024x24",
                                      TW_RENDER_DEMO_PATH,
                                      "--width",
                                      std::to_string(WIDTH),
                                      "--height",
                                      std::to_string(HEIGHT),
                                      "--no-vsync",
                                      "--screenshot-after-frames",
                                      std::to_string(frames),
                                      "--screenshot",
                                      m_Png};
        args.insert(args.end(), demoArgs.begin(), demoArgs.end());
        ChildResult result;
        for (int attempt = 0; attempt < 3; ++attempt) {
            result = RunChild(args);
            if (result.exitCode == 0 || std::filesystem::exists(m_Png)) {
                break;
            }
        }
        return result;
    }

    std::optional<std::string> m_Xvfb;
    std::string m_Png;
};

void ExpectColor(const Image& image, glm::vec2 at, glm::vec3 expected, const std::string& what) {
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height) << what << " is off screen";
    const glm::vec3 got = image.At(x, y);
    const float error = MaxComponent(glm::abs(got - expected));
    EXPECT_LT(error, 0.04f) << what << " at " << x << "," << y << ": got " << got.r << " " << got.g << " "
                            << got.b << ", expected " << expected.r << " " << expected.g << " " << expected.b;
}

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
    ExpectColor(*image, glm::vec2(WIDTH * 0.5f, HEIGHT - 2.0f), glm::vec3(COLOR_FIXTURE_SKY_BOTTOM),
                "sky bottom");
    const float uiScale = UiScaleForHeight(static_cast<float>(HEIGHT));
    ExpectColor(*image, COLOR_FIXTURE_PANEL.Centre() * uiScale, glm::vec3(COLOR_FIXTURE_PANEL_COLOR),
                "UI panel");
}

TEST_F(DemoScreenshot, SceneOfFiveHundredObjectsTakesFewDrawCalls) {
    const ChildResult result = RunDemo({"--demo-drag"}, 200);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_GE(StatValue(result.output, "crops"), 500) << result.output;
    EXPECT_GE(StatValue(result.output, "instances"), 500) << result.output;
    const int drawCalls = StatValue(result.output, "max_draw_calls");
    EXPECT_GT(drawCalls, 0) << result.output;
    EXPECT_LE(drawCalls, 40) << result.output;
    EXPECT_GT(StatValue(result.output, "ui_draw_calls"), 0) << result.output;

    const std::optional<Image> image = LoadPng(m_Png);
    ASSERT_TRUE(image.has_value()) << result.output;
    // A lit grassy field: much of the frame is green, and it is not one flat colour.
    int green = 0;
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
    const int samples = (image->width / 4) * (image->height / 4);
    EXPECT_GT(green, samples / 5);
    EXPECT_GT(MaxComponent(hi - lo), 0.5f);
}

} // namespace
} // namespace tw
