/*
 * Sends lines through the log functions and spdlog itself and checks where they arrive: in a
 * capture callback and in a file. InitLog chooses file and level and may be called again at any
 * time, while the capture is set apart from it and stays in place across those calls. Both belong
 * to the whole process, so the fixture puts them back after each test.
 */
#include "platform/log/Log.h"

#include "support/Files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tw {
namespace {

struct Line {
    spdlog::level::level_enum level;
    std::string text;

    bool operator==(const Line&) const = default;
};

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep tests running at the same time out of each other's
        // directory.
        m_Dir = std::filesystem::temp_directory_path() /
                (std::string("tw-log-") + info->name() + "-" + std::to_string(::getpid()));
        // Clears leftovers but does not create the directory; a test that needs it beforehand
        // makes it itself.
        std::filesystem::remove_all(m_Dir);
        SetLogCapture([this](spdlog::level::level_enum level, std::string_view text) {
            // Copies the text, as a string_view does not own what it points to.
            m_Lines.push_back(Line{level, std::string(text)});
        });
    }

    void TearDown() override {
        // The callback holds a pointer to this fixture, so it has to go before the fixture does.
        SetLogCapture({});
        // An empty path means no file, so logging has left the directory before it is removed.
        InitLog({}, spdlog::level::info);
        std::filesystem::remove_all(m_Dir);
    }

    static std::string ReadFile(const std::filesystem::path& file) { return test::ReadBytes(file); }

    std::filesystem::path m_Dir;
    std::vector<Line> m_Lines;
};

TEST_F(LogTest, CaptureSeesEveryLevelInOrder) {
    // The level is warn, yet debug and info are expected too: the capture is not filtered by it.
    InitLog({}, spdlog::level::warn);
    LogDebug("d");
    LogInfo("i");
    LogWarning("w");
    LogError("e");
    const std::vector<Line> expected = {{spdlog::level::debug, "d"},
                                        {spdlog::level::info, "i"},
                                        {spdlog::level::warn, "w"},
                                        {spdlog::level::err, "e"}};
    EXPECT_EQ(m_Lines, expected);
}

TEST_F(LogTest, FileGetsLinesAtOrAboveTheLevel) {
    const std::filesystem::path file = m_Dir / "nested" / "tarnwick.log";
    InitLog(file, spdlog::level::info);
    LogDebug("hidden debug line");
    LogWarning("crop plot is short of coins");
    // Taken as plain text; read as a format string, the braces would ask for an argument that is
    // not there.
    LogInfo("{} braces are not formatted");
    // Read with the log still open, so a line has to be in the file once its call returns.
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("hidden debug line"), std::string::npos);
    EXPECT_NE(text.find("[warning] crop plot is short of coins\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[info] {} braces are not formatted\n"), std::string::npos) << text;
}

TEST_F(LogTest, InitAgainAppendsAndSwitchesLevel) {
    const std::filesystem::path file = m_Dir / "tarnwick.log";
    InitLog(file, spdlog::level::info);
    LogInfo("first run");
    InitLog(file, spdlog::level::debug);
    LogDebug("second run debug");
    InitLog({}, spdlog::level::info);
    LogWarning("console only");
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run debug"), std::string::npos);
    EXPECT_EQ(text.find("console only"), std::string::npos);
    // Both calls of InitLog left the capture alone, so it holds all three lines, the console one
    // included.
    EXPECT_EQ(m_Lines.size(), 3U);
}

TEST_F(LogTest, UnopenableFileFallsBackToTheConsoleAndSaysSo) {
    std::filesystem::create_directories(m_Dir);
    const std::filesystem::path blocker = m_Dir / "a-file";
    // A regular file where a directory is needed makes the path impossible to open whatever the
    // user's rights.
    std::ofstream(blocker) << "x";
    InitLog(blocker / "tarnwick.log", spdlog::level::info);
    // Fatal, because the next lines index the first entry.
    ASSERT_EQ(m_Lines.size(), 1U);
    EXPECT_EQ(m_Lines[0].level, spdlog::level::err);
    EXPECT_NE(m_Lines[0].text.find((blocker / "tarnwick.log").string()), std::string::npos)
        << m_Lines[0].text;
    LogWarning("still logging");
    EXPECT_EQ(m_Lines.back(), (Line{spdlog::level::warn, "still logging"}));
}

TEST_F(LogTest, ClearedCaptureSeesNothing) {
    SetLogCapture({});
    LogWarning("not captured");
    EXPECT_TRUE(m_Lines.empty());
}

TEST_F(LogTest, SpdlogDefaultLoggerGoesToTheSamePlaces) {
    InitLog({}, spdlog::level::info);
    // Unlike LogInfo, spdlog formats its text, so the capture receives the finished line with the
    // 7 in it.
    spdlog::warn("from a library {}", 7);
    ASSERT_EQ(m_Lines.size(), 1U);
    EXPECT_EQ(m_Lines[0].text, "from a library 7");
}

} // namespace
} // namespace tw
