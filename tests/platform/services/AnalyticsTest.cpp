/*
 * Exercises two analytics interfaces, publisher and service, in a form that writes JSON lines and
 * a form that records events in memory. The file tests let both write through one shared event
 * file and then read it back, checking order, flushing, appending, escaping and the error for a
 * path that can't be opened. The in-memory tests check the recorded events and the rules for
 * initialisation handlers: who is called, how often, and what happens when one is removed. Each
 * file test works in a temporary directory of its own.
 */
#include "platform/services/Analytics.h"

#include "platform/services/JsonLinesAnalytics.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

// The directory name holds the test name and process id, so test processes running side by side
// don't share files. SetUp clears leftovers but does not create the directory, so the event file
// has to create missing parents itself.
class AnalyticsFileTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = std::filesystem::temp_directory_path() /
                (std::string("tw-analytics-") + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    // A file that can't be opened gives an empty list, so a missing file shows up as a wrong line
    // count.
    static std::vector<std::string> ReadLines(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path m_Dir;
};

TEST_F(AnalyticsFileTest, OneJsonObjectPerCallInOrderAcrossBothSdks) {
    const std::filesystem::path file = m_Dir / "data" / std::string(ANALYTICS_FILE_NAME);
    {
        // Declared first, so it is destroyed last, after the two objects built on it. The
        // enclosing block closes the file before it is read.
        AnalyticsEventFile events(file);
        JsonLinesPublisherAnalytics publisher(events);
        JsonLinesServiceAnalytics service(events);
        service.Initialize();
        publisher.Initialize();
        publisher.DesignEvent("GameLaunched", 0.0F);
        service.DesignEvent("GameLaunched");
        publisher.DesignEvent("Session:1:Started", 12.5F);
        service.DesignEvent("Session:1:Started", 0.1F);
        publisher.ProgressionEvent(1, "Level 1", 0);
        service.ProgressionEvent(3, "Level 1");
    }
    const std::vector<std::string> lines = ReadLines(file);
    // The publisher writes a value even when it is 0, while the service leaves the key out when
    // the caller gave none. Score belongs to publisher progression alone. Key order doesn't matter
    // in this comparison. The 0.1 matches because the text is parsed as a double; the widened
    // float would read as roughly 0.1000000015.
    const std::vector<nlohmann::json> expected = {
        {{"sdk", "service"}, {"kind", "initialize"}, {"name", ""}},
        {{"sdk", "publisher"}, {"kind", "initialize"}, {"name", ""}},
        {{"sdk", "publisher"}, {"kind", "design"}, {"name", "GameLaunched"}, {"value", 0.0}},
        {{"sdk", "service"}, {"kind", "design"}, {"name", "GameLaunched"}},
        {{"sdk", "publisher"}, {"kind", "design"}, {"name", "Session:1:Started"}, {"value", 12.5}},
        {{"sdk", "service"}, {"kind", "design"}, {"name", "Session:1:Started"}, {"value", 0.1}},
        {{"sdk", "publisher"}, {"kind", "progression"}, {"name", "Level 1"}, {"status", 1}, {"score", 0}},
        {{"sdk", "service"}, {"kind", "progression"}, {"name", "Level 1"}, {"status", 3}},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Strict parse of each line on its own: one complete object, nothing after it.
        const nlohmann::json parsed = nlohmann::json::parse(lines[i], nullptr, false);
        // With exceptions turned off, a failed parse comes back as a discarded value, which lets
        // the failure message show the offending line.
        ASSERT_FALSE(parsed.is_discarded()) << lines[i];
        ASSERT_TRUE(parsed.is_object()) << lines[i];
        EXPECT_EQ(parsed, expected[i]) << lines[i];
    }
    // The float is written as its shortest text, not as the double it widens to.
    EXPECT_NE(lines[5].find("\"value\":0.1}"), std::string::npos) << lines[5];
}

// The event file stays open while a second stream reads it, so each call must hand its line on
// before returning. A line left in a buffer would make the count too low.
TEST_F(AnalyticsFileTest, LinesAreOnDiskAsSoonAsTheCallReturns) {
    const std::filesystem::path file = m_Dir / std::string(ANALYTICS_FILE_NAME);
    AnalyticsEventFile events(file);
    JsonLinesServiceAnalytics service(events);
    service.DesignEvent("Session:2:Played", 61.0F);
    EXPECT_EQ(ReadLines(file).size(), 1U);
    service.ProgressionEvent(2, "Level 4");
    EXPECT_EQ(ReadLines(file).size(), 2U);
}

TEST_F(AnalyticsFileTest, ReopeningAppends) {
    const std::filesystem::path file = m_Dir / std::string(ANALYTICS_FILE_NAME);
    for (int run = 0; run < 3; ++run) {
        // Each pass opens and closes the same path. Truncating on open would leave one line in
        // place of three.
        AnalyticsEventFile events(file);
        JsonLinesServiceAnalytics service(events);
        service.ProgressionEvent(1, "Level " + std::to_string(run + 1));
    }
    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3U);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(nlohmann::json::parse(lines[static_cast<std::size_t>(run)])["name"],
                  "Level " + std::to_string(run + 1));
    }
}

TEST_F(AnalyticsFileTest, AwkwardTextStaysOneValidLine) {
    AnalyticsEvent event;
    // The byte FF can't occur in valid UTF-8, so it tests replacement. The newline must come out
    // escaped, because a raw one would split the record in two.
    event.name = "quote \" backslash \\ newline \n tab \t unicode ✓ bad \xFF byte";
    // JSON has no number for infinity, so the value has to read back as null.
    event.value = std::numeric_limits<float>::infinity();
    const std::string line = AnalyticsEventFile::ToJsonLine(event);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    EXPECT_TRUE(parsed["value"].is_null());
    // The stray byte becomes U+FFFD rather than an invalid line.
    EXPECT_EQ(parsed["name"], "quote \" backslash \\ newline \n tab \t unicode ✓ bad \xEF\xBF\xBD byte");
}

TEST_F(AnalyticsFileTest, UnopenableFileThrowsNamingIt) {
    std::filesystem::create_directories(m_Dir);
    const std::filesystem::path blocker = m_Dir / "a-file";
    // The temporary stream closes at the end of this statement. The path is now a regular file, so
    // it can't serve as the parent directory of the log.
    std::ofstream(blocker) << "x";
    try {
        AnalyticsEventFile events(blocker / std::string(ANALYTICS_FILE_NAME));
        // Reached when the constructor does not throw. A filesystem error would also land in the
        // catch below, as it derives from runtime_error, and so must name the path too.
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(blocker.string()), std::string::npos) << error.what();
    }
}

// The second Initialize neither calls the handlers again nor records another event.
TEST(PublisherAnalytics, InitialisedEventFiresOnceForSubscribersStillThere) {
    RecordingPublisherAnalytics publisher;
    int ready = 0;
    int removed = 0;
    publisher.OnInitialized([&ready] { ++ready; });
    const auto id = publisher.OnInitialized([&removed] { ++removed; });
    publisher.RemoveOnInitialized(id);
    EXPECT_FALSE(publisher.IsInitialized());

    publisher.Initialize();
    EXPECT_TRUE(publisher.IsInitialized());
    publisher.Initialize();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(publisher.events.size(), 1U);
    EXPECT_EQ(publisher.events[0].kind, AnalyticsEventKind::Initialize);

    // Too late to be told: the game checks IsInitialized() first.
    int late = 0;
    // Subscribing after initialisation does not call the handler back, so a late caller has to ask
    // for the state itself.
    publisher.OnInitialized([&late] { ++late; });
    EXPECT_EQ(late, 0);
}

TEST(PublisherAnalytics, HandlerMayUnsubscribeAnotherWhileTheEventRuns) {
    RecordingPublisherAnalytics publisher;
    int second = 0;
    IPublisherAnalytics::HandlerId secondId = 0;
    // The id is captured by reference because it is assigned after this handler is registered. The
    // test relies on handlers running in subscription order, and it would fail if Initialize ran a
    // copied list without checking for removals.
    publisher.OnInitialized([&publisher, &secondId] { publisher.RemoveOnInitialized(secondId); });
    secondId = publisher.OnInitialized([&second] { ++second; });
    publisher.Initialize();
    EXPECT_EQ(second, 0);
}

TEST(ServiceAnalytics, RecordsEveryCall) {
    RecordingServiceAnalytics service;
    service.Initialize();
    service.DesignEvent("GameLaunched");
    service.DesignEvent("Session:3:Played", 4.5F);
    service.ProgressionEvent(2, "Level 3");
    // The fourth field is the progression status, 0 for other kinds. The fifth is the design
    // value, empty when the caller passed none.
    const std::vector<AnalyticsEvent> expected = {
        {AnalyticsSdk::Service, AnalyticsEventKind::Initialize, "", 0, std::nullopt, std::nullopt},
        {AnalyticsSdk::Service, AnalyticsEventKind::Design, "GameLaunched", 0, std::nullopt, std::nullopt},
        {AnalyticsSdk::Service, AnalyticsEventKind::Design, "Session:3:Played", 0, 4.5F, std::nullopt},
        {AnalyticsSdk::Service, AnalyticsEventKind::Progression, "Level 3", 2, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(service.events, expected);
}

} // namespace
} // namespace tw
