// The autoplayer on the game's own content: a seeded save with coins, a few minutes of game time.
#include "app/autoplay/AutoplayDriver.h"
#include "game/battle/GateController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/storage/SettingsStore.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tw::test {
namespace {

using autoplay::AutoplayDriver;
using autoplay::AutoplayOptions;

// A run on a fresh install: nothing stored, the tutorial ahead.
AutoplayOptions FreshInstall(const std::filesystem::path& data, double seconds, std::uint64_t seed) {
    AutoplayOptions options;
    options.session.contentDir = std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "content";
    options.session.dataDir = data;
    options.session.seed = seed;
    options.seconds = seconds;
    return options;
}

AutoplayOptions Options(const std::filesystem::path& data, double seconds, std::uint64_t seed) {
    AutoplayOptions options = FreshInstall(data, seconds, seed);
    // Enough for the first plots: the bot must buy, mow and hand in on its own from here.
    options.beforeLaunch = [](SettingsStore& settings) {
        settings.SetString("Tarnwick", R"({"m_SnakeCount":5,"m_CoinCount":200})");
        // With the tutorial done: these runs are about the economy of every later game.
        settings.SetInt("TutorialID", 6);
    };
    return options;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Autoplay, ShortRunBuysAPlotHarvestsAndHandsIn) {
    TempDir dir;
    AutoplayOptions options = Options(dir.Path() / "data", 100.0, 7);
    options.economyOut = dir.Path() / "economy.csv";
    AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(driver.Run(out, err), 0) << err.str();
    const autoplay::EconomySnapshot& end = driver.Log().Last();
    EXPECT_GE(end.plots, 1);
    EXPECT_GE(end.harvested, 1);
    EXPECT_GE(end.handedIn, 1);
    EXPECT_GE(driver.Log().First("plot"), 0.0);
    EXPECT_GE(driver.Log().First("harvest"), driver.Log().First("plot"));
    // The purchase has a row of its own, and every game second one.
    const std::string csv = ReadFile(options.economyOut);
    EXPECT_EQ(csv.rfind(autoplay::EconomyLog::HEADER, 0), 0u);
    EXPECT_NE(csv.find(",plot\n"), std::string::npos);
    EXPECT_NE(csv.find("\n100.00,"), std::string::npos);
    EXPECT_NE(out.str().find("first plot"), std::string::npos) << out.str();
}

TEST(Autoplay, OneSeedGivesTheSameCsvByteForByte) {
    TempDir dir;
    std::string csv[2];
    for (int run = 0; run < 2; ++run) {
        AutoplayOptions options = Options(dir.Path() / ("data" + std::to_string(run)), 60.0, 11);
        options.economyOut = dir.Path() / ("economy" + std::to_string(run) + ".csv");
        AutoplayDriver driver(options);
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(driver.Run(out, err), 0) << err.str();
        csv[run] = ReadFile(options.economyOut);
    }
    EXPECT_GT(csv[0].size(), 1000u);
    EXPECT_EQ(csv[0], csv[1]);
}

// Every place the bot walks to at home has a way to it from where the army starts: a wall or a building
// moved across a path shows here before the bot stands stuck at it.
TEST(Autoplay, EveryZoneAtHomeCanBeWalkedTo) {
    TempDir dir;
    SessionOptions options;
    options.contentDir = std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "content";
    options.dataDir = dir.Path() / "data";
    options.clockStart = UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    GameSession session(options);
    // Every building standing, as after the tutorial.
    session.Settings().SetInt("TutorialID", 6);
    session.Boot();
    for (int i = 0; i < 3; ++i) {
        session.Frame(1.0f / 60.0f);
    }
    Engine& engine = session.GetEngine();
    const GameObject* spawn = engine.GetScene().Find("/ArmySpawnPoint");
    ASSERT_NE(spawn, nullptr);
    const glm::vec3 start = spawn->GetTransform().Position();
    // The gate's doors open as the leader comes, as they do for the driver.
    const GateController* gate = GateController::m_Instance.Get();
    ASSERT_NE(gate, nullptr);
    autoplay::Navigator navigator;
    navigator.Survey(engine.GetScene(), engine.Content(), gate->m_GateCollider.Get());
    for (const char* path : {"/CoinExchange/Zone", "/BarracksUpgrades/Zone", "/FarmUpgrades/Zone",
                             "/MainBaseUpgrades/Zone", "/Gate/Trigger", "/World/FarmSpawnPoint"}) {
        const GameObject* zone = engine.GetScene().Find(path);
        ASSERT_NE(zone, nullptr) << path;
        const glm::vec3 goal = autoplay::ZoneCentre(*zone);
        EXPECT_FALSE(navigator.Blocked(goal)) << path << " stands in something solid";
        EXPECT_TRUE(navigator.Plan(start, goal)) << "no way to " << path;
    }
    // Out through the gate onto the battle field, and there between the watchtowers.
    const glm::vec3 field = gate->GetTransform().Position() + glm::vec3(0.0f, 0.0f, 8.0f);
    EXPECT_TRUE(navigator.Plan(start, field));
    session.Quit();
}

TEST(Autoplay, TheTutorialPolicyFinishesTheFirstPlayFromAFreshInstall) {
    TempDir dir;
    AutoplayOptions options = FreshInstall(dir.Path() / "data", 150.0, 7);
    options.policy = "tutorial";
    AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(driver.Run(out, err), 0) << err.str();
    // Following the marker alone: every step, then battle 1 won with the army the barracks step bought.
    EXPECT_GE(driver.Log().First("won"), 0.0) << out.str();
    const autoplay::EconomySnapshot& end = driver.Log().Last();
    EXPECT_EQ(end.plots, 1);
    EXPECT_EQ(end.won, 1);
    const SettingsStore settings(options.session.dataDir / "settings.db", true);
    EXPECT_EQ(settings.GetInt("TutorialID", -1), 6);
}

// The first play hides the buildings until the army comes near them: a policy that goes only for what it
// sees still gets through it, by walking where the guide's marker points. The main base stands at the
// home's far end, by the gate, so the first play's round takes a good four minutes.
TEST(Autoplay, GreedyGetsThroughTheFirstPlayFromAFreshInstall) {
    TempDir dir;
    AutoplayOptions options = FreshInstall(dir.Path() / "data", 300.0, 7);
    AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(driver.Run(out, err), 0) << err.str();
    const autoplay::EconomySnapshot& end = driver.Log().Last();
    EXPECT_GE(end.handedIn, 1) << out.str();
    EXPECT_GE(end.won, 1) << out.str();
    const SettingsStore settings(options.session.dataDir / "settings.db", true);
    EXPECT_EQ(settings.GetInt("TutorialID", -1), 6);
}

// Sends the leader at a point beyond the back fence, then waits; notes how the walk ended and where the
// leader went.
class IntoTheFence final : public autoplay::AutoplayPolicy {
public:
    struct Seen {
        bool ended = false;
        bool done = true;
        double endedAt = 0.0;
        float southmost = 0.0f;
    };
    explicit IntoTheFence(Seen& seen) : m_Seen(seen) {}
    autoplay::Errand Next(const autoplay::View& view) override {
        m_Seen.southmost = std::min(m_Seen.southmost, view.leader.z);
        if (m_Seen.ended || view.state != GameState::Gathering) {
            return autoplay::Errand::WaitFor(0.5);
        }
        return autoplay::Errand::WalkToPoint(glm::vec3(9.5f, 0.0f, -85.0f), 0.5f);
    }
    void Ended(const autoplay::Errand& errand, bool done, const autoplay::View& view) override {
        m_Seen.southmost = std::min(m_Seen.southmost, view.leader.z);
        if (errand.kind == autoplay::Errand::Kind::WalkTo && !m_Seen.ended) {
            m_Seen = {true, done, view.time, m_Seen.southmost};
        }
    }

private:
    Seen& m_Seen;
};

// Pressed against a wall it cannot get round, the bot notices that it does not move, tries to back off
// and round a few times, and gives the errand up instead of pushing on for ever.
TEST(Autoplay, AWalkIntoTheFenceIsGivenUpWithinSeconds) {
    TempDir dir;
    AutoplayOptions options = Options(dir.Path() / "data", 60.0, 3);
    IntoTheFence::Seen seen;
    options.makePolicy = [&seen] { return std::make_unique<IntoTheFence>(seen); };
    AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(driver.Run(out, err), 0) << err.str();
    ASSERT_TRUE(seen.ended) << "still pushing against the fence after a minute";
    EXPECT_FALSE(seen.done);
    EXPECT_LT(seen.endedAt, 35.0);
    // The fence at z -70 held; the leader reached it.
    EXPECT_GT(seen.southmost, -70.5f);
    EXPECT_LT(seen.southmost, -66.0f);
}

TEST(Autoplay, UnknownPolicyIsRefusedNamingTheKnownOnes) {
    TempDir dir;
    AutoplayOptions options = Options(dir.Path() / "data", 1.0, 0);
    options.policy = "lazy";
    AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(driver.Run(out, err), 1);
    EXPECT_NE(err.str().find("\"lazy\""), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("greedy, army-first"), std::string::npos) << err.str();
}

} // namespace
} // namespace tw::test
