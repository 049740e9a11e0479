/*
 * Checks how battles and their waves play out, from authored scene data to the stored result. One
 * set of tests launches a scene at a given battle number and reads which battle is chosen and how
 * it is scaled; another begins the battle, steps simulated time and watches spawning, winning and
 * losing; the last feeds in data that must fail while the engine is created. Launch comes before
 * any access to the controller, and BeginBattle before time is stepped, since the wave delays run
 * from there.
 */
#include "game/battle/WaveFixture.h"
#include "game/core/GameState.h"
#include "game/core/PlayerData.h"
#include "platform/log/Log.h"
#include "platform/services/Analytics.h"
#include "platform/ui/UiComponents.h"
#include "support/CapturedLog.h"
#include "support/Checked.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using battle_test::BattleData;
using battle_test::Wave;
using battle_test::WaveFixture;

// Ten battles; battle i pays 100 + 10 i, the last 250. Each plays 5 enemies and 3 groups, then 12 enemies,
// then 150, which the cap of 100 cuts even at difficulty 1.
std::string TenBattles() {
    // Built as text because the fixture takes scene data as JSON members. The separator is left
    // out before battle 0 so that the array stays valid JSON.
    std::string battles;
    for (int i = 0; i < 10; ++i) {
        const int reward = i == 9 ? 250 : 100 + 10 * i;
        battles += (i == 0 ? "" : ", ") +
                   BattleData(reward, {Wave(1, 5, 1, 1, 3, 1, 1), Wave(1, 12, 1, 1), Wave(1, 150, 1, 1)});
    }
    return R"("m_Battles": [)" + battles + "]";
}

// One row of the scaling table: the stored battle number going in, and what Init must make of the
// authored battle. The name doubles as the test's suffix, so it has to be unique and alphanumeric.
struct PlayCase {
    std::string name;
    int id;
    float difficulty;
    int reward;
    std::vector<int> totals; // enemies of each wave, then the first wave's groups
};

// GoogleTest finds this overload by argument lookup and prints the row's name in a failure instead
// of its raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries only the parameter; each test builds its own WaveFixture, so no battle state passes from
// one row to the next.
class BattlePlays : public ::testing::TestWithParam<PlayCase> {};

// Past the list the last battle is played again: id 10 still at 1, then 0.1 more per battle.
TEST_P(BattlePlays, TheBattleForTheNumberIsScaledPastTheEndOfTheList) {
    const PlayCase& c = GetParam();
    WaveFixture w;
    w.Launch(TenBattles(), c.id);
    Battle* battle = w.Waves().GetCurrentBattle();
    ASSERT_NE(battle, nullptr);
    // Compares addresses, so the controller must hand out the element of its own list, not a copy.
    // Number 13 is clamped to element 9, the last of ten.
    EXPECT_EQ(battle, &w.Waves().m_Battles[static_cast<std::size_t>(std::min(c.id, 9))]);
    // Init works out difficulty, reward and the totals from the authored values, so everything
    // below is read after it.
    battle->Init();
    EXPECT_FLOAT_EQ(battle->m_Difficulte, c.difficulty);
    EXPECT_EQ(battle->m_CurrentReward, c.reward);
    // Same order as PlayCase::totals: the three waves' enemies, then the groups of wave 0, the one
    // wave here that has any.
    const std::vector<int> totals = {
        battle->m_Waves[0].m_TotalEnemyCount, battle->m_Waves[1].m_TotalEnemyCount,
        battle->m_Waves[2].m_TotalEnemyCount, battle->m_Waves[0].m_TotalGroupCount};
    EXPECT_EQ(totals, c.totals);
    EXPECT_EQ(battle->m_WaveID, 0);
}

// Worked rows: number 11 has difficulty 1.1, so the reward is 250 x 1.1 = 275, 12 enemies become
// 13.2 and count as 13, and 5 become 5.5 and count as 5. At 1.3, 6.5 gives 6 and 15.6 gives 15:
// fractions are dropped, not rounded. The third wave stays at the cap of 100 throughout.
INSTANTIATE_TEST_SUITE_P(Ids, BattlePlays,
                         ::testing::Values(PlayCase{"Id0", 0, 1.0f, 100, {5, 12, 100, 3}},
                                           PlayCase{"Id4", 4, 1.0f, 140, {5, 12, 100, 3}},
                                           PlayCase{"Id8", 8, 1.0f, 180, {5, 12, 100, 3}},
                                           PlayCase{"Id9", 9, 1.0f, 250, {5, 12, 100, 3}},
                                           PlayCase{"Id10", 10, 1.0f, 250, {5, 12, 100, 3}},
                                           PlayCase{"Id11", 11, 1.1f, 275, {5, 13, 100, 3}},
                                           PlayCase{"Id12", 12, 1.2f, 300, {6, 14, 100, 3}},
                                           PlayCase{"Id13", 13, 1.3f, 325, {6, 15, 100, 3}}),
                         [](const auto& p) { return p.param.name; });

// With no battle list the number 3 has nothing to be clamped to, so both getters return null.
// Beginning a battle is still allowed: it leaves one warning, and the game stays in the Battle
// state because nothing can report a win.
TEST(Battles, NoneAuthoredMeansNoBattleAndNoLastBattle) {
    WaveFixture w;
    w.Launch("", 3);
    EXPECT_EQ(w.Waves().GetCurrentBattle(), nullptr);
    EXPECT_EQ(w.Waves().GetLastBattle(), nullptr);
    // Starts capturing only after the launch, so the exact comparison below sees just what the
    // battle itself logs. Three seconds of frames must still yield a single line.
    tw::test::CapturedLog warnings;
    w.f.Game().BeginBattle();
    w.f.t.StepSeconds(3);
    EXPECT_EQ(warnings.Lines(), std::vector<std::string>{"Current Battle is not initialized!"});
    EXPECT_EQ(w.State(), GameState::Battle) << "never won, only lost";
}

// The last battle is the one for the stored number minus one, clamped like the current one. Number
// 0 has no predecessor and gives null, 5 gives element 4, and 14 gives 13, which is past the list
// and so element 9.
TEST(Battles, TheLastBattleIsTheOneJustPlayed) {
    WaveFixture w;
    w.Launch(TenBattles(), 0);
    EXPECT_EQ(w.Waves().GetLastBattle(), nullptr);
    w.Relaunch(5);
    EXPECT_EQ(w.Waves().GetLastBattle(), &w.Waves().m_Battles[4]);
    w.Relaunch(14);
    EXPECT_EQ(w.Waves().GetLastBattle(), &w.Waves().m_Battles[9]);
}

// Which of three kinds, all first allowed in battle 3, a battle may spawn: a maximum of 0, one at the last
// battle's number and one above it mean no limit; 5 stops after battle 5.
TEST(Battles, KindsTakePartFromTheirMinimumToTheirMaximumLevel) {
    WaveFixture w;
    const std::string kinds = R"("m_Enemies": [{"m_PF_Enemy": "Grunt", "m_MinLevel": 3, "m_MaxLevel": 0},
        {"m_PF_Enemy": "Grunt", "m_MinLevel": 3, "m_MaxLevel": 5},
        {"m_PF_Enemy": "Grunt", "m_MinLevel": 3, "m_MaxLevel": 9},
        {"m_PF_Enemy": "Grunt", "m_MinLevel": 3, "m_MaxLevel": 1}], )";
    w.Launch(kinds + TenBattles(), 0);
    // Runs past number 9 on purpose: a kind without a limit must still be allowed in the repeated
    // battles 10 to 12.
    for (int id = 0; id <= 12; ++id) {
        w.Relaunch(id);
        Battle& battle = *w.Waves().GetCurrentBattle();
        battle.Init();
        std::vector<bool> allowed;
        // All four kinds name the same prefab, so they are told apart by address:
        // m_SpawnableEnemies holds pointers into the controller's m_Enemies.
        for (const EnemyProps& kind : w.Waves().m_Enemies) {
            allowed.push_back(std::find(battle.m_SpawnableEnemies.begin(), battle.m_SpawnableEnemies.end(),
                                        &kind) != battle.m_SpawnableEnemies.end());
        }
        // Number 4 expects {true, true, true, false}, number 6 {true, false, true, false}, and
        // numbers below 3 allow nothing.
        const bool fromThree = id >= 3;
        // A maximum below the minimum is lifted to it: that kind comes in battle 3 alone.
        EXPECT_EQ(allowed, (std::vector<bool>{fromThree, fromThree && id <= 5, fromThree, id == 3}))
            << "id " << id;
    }
}

// Common ground for the tests that let the waves run: one enemy kind, one group kind, a spawn
// point for each, and a single authored battle paying 200.
class WaveRoutine : public ::testing::Test {
protected:
    // With one battle authored, an id of 2 or more replays it at a raised difficulty; tests that
    // count or measure at face value keep the default 0. Call it before Begin or Current.
    void Launch(const std::vector<std::string>& waves, const std::string& more = "", int id = 0) {
        w.Launch(R"("m_Enemies": [{"m_PF_Enemy": "Grunt"}], "m_EnemyGroups": [{"m_PF_Enemy": "Pack"}],
                    "m_EnemySpawnPoints": ["/SpawnA"], "m_GroupSpawnPoints": ["/GroupSpawn"],
                    "m_Battles": [)" +
                     BattleData(200, waves) + "]" + army_test::Join(more),
                 id);
    }
    void Begin() { w.f.Game().BeginBattle(); }
    Battle& Current() { return *w.Waves().GetCurrentBattle(); }
    // Counts spawn attempts rather than living enemies: it does not fall when enemies die, and it
    // rises even where no spawn point exists.
    int Spawned(std::size_t wave) { return Current().m_Waves[wave].m_SpawnedEnemyCount; }

    WaveFixture w;
};

// Wave 0 has a delay of 1 s and no enemies, wave 1 no delay and one enemy. At 0.95 s the routine
// is still in wave 0; at 1.05 s it has moved on and already spawned, so an empty wave costs its
// delay and nothing more.
TEST_F(WaveRoutine, AnEmptyWaveEndsRightAfterItsDelay) {
    Launch({Wave(1, 0), Wave(0, 1)});
    Begin();
    w.f.t.StepSeconds(0.95);
    EXPECT_EQ(Current().m_WaveID, 0);
    EXPECT_TRUE(w.Enemies().empty());
    w.f.t.StepSeconds(0.1);
    EXPECT_EQ(Spawned(1), 1) << "the next wave spawns at once";
    EXPECT_EQ(w.Enemies().size(), 1u);
}

TEST_F(WaveRoutine, TheWinWaitsForEveryWaveAndTheLastEnemy) {
    Launch({Wave(0, 2, 0.5, 0.5), Wave(1, 1)});
    Begin();
    // Each spawn tick waits a physics step of real time and lasts at least one frame: at 60 frames a
    // second a tick takes two frames, so the 0.5 s interval runs about 0.85 s.
    w.f.t.StepSeconds(0.6);
    // The interval also runs before the first enemy, so spawns fall at about 0.85 s and 1.7 s. The
    // checks at 0.6, 1.0 and 2.0 s sit between those moments.
    EXPECT_EQ(Spawned(0), 0);
    w.f.t.StepSeconds(0.4);
    EXPECT_EQ(Spawned(0), 1);
    w.f.t.StepSeconds(1.0);
    EXPECT_EQ(Spawned(0), 2);
    EXPECT_EQ(Spawned(1), 0) << "the next wave's delay runs";
    // Wave 1 starts its 1 s delay after the second spawn, at about 1.7 s, so its enemy is due near
    // 2.7 s and is there by 3.2 s.
    w.f.t.StepSeconds(1.2);
    EXPECT_EQ(Spawned(1), 1) << "the next wave comes while the first wave's enemies still stand";
    EXPECT_EQ(w.Waves().GetTotalEnemies(), 3.0f);
    // Finished means that all waves have spawned, not that the battle is won: three enemies still
    // stand here.
    EXPECT_TRUE(Current().IsBattleFinished());
    std::vector<EnemyBase*> enemies = w.Enemies();
    ASSERT_EQ(enemies.size(), 3u);
    enemies[0]->TakeDamage(100, glm::vec3(0.0f));
    enemies[1]->TakeDamage(100, glm::vec3(0.0f));
    // Twenty times the 0.1 s between win checks, so a win granted too early would show.
    w.f.t.StepSeconds(2);
    EXPECT_EQ(w.State(), GameState::Battle) << "one enemy is left";
    EXPECT_EQ(w.StoredBattleId(), 0);
    enemies[2]->TakeDamage(100, glm::vec3(0.0f));
    int frames = 0;
    // The frame limit keeps a win that never comes from hanging the test. At 60 frames a second
    // 0.1 s is six frames; the seventh allows for where the kill falls between two checks.
    while (w.State() == GameState::Battle && frames < 60) {
        w.f.t.Step();
        ++frames;
    }
    EXPECT_EQ(w.State(), GameState::BattleEnd);
    EXPECT_LE(frames, 7) << "checked every 0.1 s";
    EXPECT_EQ(w.StoredBattleId(), 1);
    EXPECT_EQ(w.Waves().GetCurrentBattleId(), 1);
}

// The ratio is killed over started enemies, with 0 standing in while none has started and the
// division would have no meaning. Here it goes 0/1, 1/1, then 1/2.
TEST_F(WaveRoutine, TheRatioIsZeroBeforeTheFirstEnemyAndFallsWhenNewOnesStart) {
    Launch({Wave(0, 3, 1, 1)});
    EXPECT_EQ(w.Waves().GetCurrentEnemyRatio(), 0.0f);
    Begin();
    w.f.t.StepSeconds(0.5);
    EXPECT_EQ(w.Waves().GetCurrentEnemyRatio(), 0.0f);
    w.f.t.StepSeconds(2.0);
    ASSERT_EQ(w.Enemies().size(), 1u);
    EXPECT_EQ(w.Waves().GetCurrentEnemyRatio(), 0.0f);
    // Killing the only enemy does not win the battle, because two of the wave's three are still to
    // spawn.
    w.KillAll();
    EXPECT_EQ(w.Waves().GetCurrentEnemyRatio(), 1.0f);
    EXPECT_EQ(w.Waves().GetKilledEnemiesCount(), 1.0f);
    w.f.t.StepSeconds(2.0);
    ASSERT_EQ(w.Enemies().size(), 1u);
    EXPECT_FLOAT_EQ(w.Waves().GetCurrentEnemyRatio(), 0.5f) << "a new enemy lowers the ratio";
    EXPECT_TRUE(w.Waves().IsEnemyAlive());
}

// The battle number is stored before the game manager hears of the win, so the won screen names the
// battle just played and pays its reward.
TEST(Battles, WinningBattleFourStoresFiveBeforeTheGameManagerHears) {
    WaveFixture w;
    std::string battles;
    // Every battle pays a different sum, 100 to 1000, so the +500 below can only come from battle
    // number 4. The waves are empty, so the win needs no kills.
    for (int i = 0; i < 10; ++i) {
        battles += (i == 0 ? "" : ", ") + BattleData(100 * (i + 1), {Wave(0, 0)});
    }
    w.Launch(R"("m_Battles": [)" + battles + "]", 4,
             R"({"name": "Analytics", "components": [{"type": "AnalitycsController"}]})");
    w.f.Game().BeginBattle();
    int frames = 0;
    while (w.State() == GameState::Battle && frames < 30) {
        w.f.t.Step();
        ++frames;
    }
    ASSERT_EQ(w.State(), GameState::BattleEnd);
    EXPECT_EQ(w.StoredBattleId(), 5) << "stored by the time the battle has ended";
    ASSERT_TRUE(PlayerData::m_Player);
    // The win also writes the player record, so the stored text must equal the record serialised
    // now.
    EXPECT_EQ(w.f.t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY),
              PlayerData::ToJson(*PlayerData::m_Player))
        << "with the record as it stands";
    w.f.t.StepSeconds(2.1);
    const tw::GameObject* won = w.Scene().Find("/Screen/Won");
    ASSERT_TRUE(won->ActiveSelf());
    // The screen counts from one: stored number 4 reads as battle 5.
    EXPECT_EQ(
        tw::test::Must(w.Scene().Find("/Screen/Won/Title")->GetComponent<tw::UIText>(), "UIText").m_Text,
        "Battle 5 Won!");
    EXPECT_EQ(tw::test::Must(w.Scene().Find("/Screen/Won/Text_Reward")->GetComponent<tw::UIText>(), "UIText")
                  .m_Text,
              "+500");
    // Its start and its completion name the same battle: the number stored before the win, not after it.
    std::vector<std::string> progression;
    for (const tw::AnalyticsEvent& e : w.f.t.service.events) {
        if (e.kind == tw::AnalyticsEventKind::Progression) {
            progression.push_back(std::to_string(e.status) + " " + e.name);
        }
    }
    EXPECT_EQ(progression, (std::vector<std::string>{"1 Level 4", "2 Level 4"}));
}

TEST_F(WaveRoutine, StartingAnnouncesTheBattleAndTheFirstFrameHidesTheSpawnMarkers) {
    // The 5 s delay keeps spawning out of the way. Number 2 shows as 3, both on the Next label and
    // in the announcement.
    Launch({Wave(5, 1)}, "", 2);
    EXPECT_FALSE(w.Scene().Find("/SpawnA/Marker")->ActiveSelf());
    EXPECT_FALSE(w.Scene().Find("/GroupSpawn/Marker")->ActiveSelf());
    EXPECT_EQ(tw::test::Must(w.Scene().Find("/Screen/Next")->GetComponent<tw::UIText>(), "UIText").m_Text,
              "3");
    Begin();
    // No frame is stepped after Begin, so the announcement has to appear within the BeginBattle
    // call itself.
    EXPECT_TRUE(w.Scene().Find("/Screen/Announcement")->ActiveSelf());
    EXPECT_EQ(
        tw::test::Must(w.Scene().Find("/Screen/Announcement/Text")->GetComponent<tw::UIText>(), "UIText")
            .m_Text,
        "Battle 3 Started!");
}

// A group's direct children are scaled by the battle's factors; the root and deeper enemies are not. With
// the defaults, a kind first allowed in battle 0 spawned in battle 2 of one authored battle (difficulty
// 1.1, one battle past the list) gets 0.1 x 2 + 1.1.
TEST_F(WaveRoutine, GroupsScaleTheirDirectChildrenOnly) {
    // No enemies and one group with no delay or interval, so the three enemies found all come from
    // that group.
    Launch({Wave(0, 0, 0, 0, 1, 0, 0)}, "", 2);
    Begin();
    w.f.t.StepSeconds(0.1);
    std::vector<MeleeEnemy*> grunts = w.Scene().FindObjectsOfType<MeleeEnemy>();
    ASSERT_EQ(grunts.size(), 3u);
    for (MeleeEnemy* grunt : grunts) {
        const bool deep = grunt->GetGameObject().Name() == "Deep";
        // The factor is 0.1 x 2 + 1.1 = 1.3, which turns a health of 10 into 13.
        EXPECT_FLOAT_EQ(grunt->m_Health, deep ? 10.0f : 13.0f) << grunt->GetGameObject().Name();
        EXPECT_FLOAT_EQ(grunt->m_DamageMultiplierByBattle, deep ? 1.0f : 1.3f);
    }
    EXPECT_EQ(w.Waves().GetTotalEnemies(), 3.0f) << "every enemy that starts counts, deep ones too";
}

// No spawn point for a wave that has enemies: the attempts count, nothing spawns, one warning says why,
// and with nothing ever spawned the battle is won once the waves are through.
TEST_F(WaveRoutine, AnEmptySpawnPointListCountsTheAttemptsAndWarnsOnce) {
    // Launches through the fixture member directly, because the helper above would add spawn
    // points.
    w.Launch(R"("m_Enemies": [{"m_PF_Enemy": "Grunt"}], "m_Battles": [)" +
                 BattleData(50, {Wave(0, 3, 0.1f, 0.1f), Wave(0, 2, 0.1f, 0.1f)}) + "]",
             0);
    tw::test::CapturedLog warnings;
    Begin();
    w.f.t.StepSeconds(3);
    EXPECT_EQ(Spawned(0), 3);
    EXPECT_EQ(Spawned(1), 2);
    EXPECT_TRUE(w.Enemies().empty());
    ASSERT_EQ(warnings.Count(), 1u);
    // The message counts battles from one, so number 0 is named battle 1.
    EXPECT_NE(warnings.Lines()[0].find("No spawn point for enemies in battle 1"), std::string::npos)
        << warnings.Lines()[0];
    EXPECT_EQ(w.State(), GameState::BattleEnd);
    EXPECT_EQ(w.StoredBattleId(), 1);
}

TEST_F(WaveRoutine, ALostBattleStopsTheWaves) {
    Launch({Wave(0, 5, 1, 1)});
    Begin();
    w.f.t.StepSeconds(2.5);
    // Taken from the run instead of written as a number, since the exact count depends on frame
    // timing. Four spawns at most remain, and 10 s is ample for another if the routine were still
    // running.
    const int before = Spawned(0);
    EXPECT_GE(before, 1);
    w.f.Game().EndBattle(false);
    w.f.t.StepSeconds(10);
    EXPECT_EQ(Spawned(0), before);
    EXPECT_EQ(w.StoredBattleId(), 0) << "a lost battle leaves the number alone";
}

// One faulty value and the error it must cause. Either waves or kinds holds the fault; an empty
// kinds tells the test to expect the error on m_Battles instead of m_Enemies.
struct BadData {
    std::string name;
    std::string waves;    // the battle's waves
    std::string kinds;    // m_Enemies entries
    std::string expected; // in the error's text
};

void PrintTo(const BadData& c, std::ostream* os) {
    *os << c.name;
}

class BadWaveData : public ::testing::TestWithParam<BadData> {};

// Values the battle routine cannot play stop the game at start-up, naming the battle and the wave.
TEST_P(BadWaveData, IsASceneDataErrorNamingTheBattleAndTheWave) {
    const BadData& c = GetParam();
    battle_test::RegisterBattleTestTypes();
    tw::test::TestEngine t;
    // The template gives the kinds' Grunt reference something to resolve to, leaving the level
    // range as the only fault.
    t.Content().AddTemplateText("Grunt", "{}", "Grunt.json");
    // The faulty wave is placed second in the second battle, behind an empty battle and a default
    // wave. Both indexes in the message are then 1, which a reader stuck on element 0 would get
    // wrong.
    t.Content().AddSceneText(R"({"objects": [{"name": "Waves", "components": [{"type": "WaveController",
        "m_Enemies": [)" + c.kinds +
                                 R"(], "m_Battles": [{"m_Waves": []}, {"m_Waves": [{}, )" + c.waves +
                                 "]}]}]}]}",
                             "Field.json");
    // Caught by hand because the file, field and text are all checked, which EXPECT_THROW cannot
    // do.
    try {
        t.Create();
        FAIL() << "no error";
    } catch (const tw::SceneDataError& e) {
        const std::string what = e.what();
        EXPECT_EQ(e.File(), "Field.json");
        EXPECT_EQ(e.Field(), "WaveController." + std::string(c.kinds.empty() ? "m_Battles" : "m_Enemies"));
        EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
}

// The level range -1..-2 fails even after the maximum is lifted to the minimum, since -1 is still
// below battle 0. The message quotes the range as authored, not as lifted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadWaveData,
    ::testing::Values(
        BadData{"EnemyIntervalMinimumAboveMaximum", R"({"m_EnemySpawnIntervalRange": [3, 2]})", "",
                "element 1: m_Waves: element 1: m_EnemySpawnIntervalRange: the interval 3..2"},
        BadData{"GroupIntervalMinimumAboveMaximum", R"({"m_GroupSpawnIntervalRange": [1, 0.5]})", "",
                "element 1: m_Waves: element 1: m_GroupSpawnIntervalRange"},
        BadData{"NegativeInterval", R"({"m_EnemySpawnIntervalRange": [-1, 2]})", "",
                "m_Waves: element 1: m_EnemySpawnIntervalRange"},
        BadData{"NegativeDelay", R"({"m_StartTime": -0.5})", "",
                "element 1: m_Waves: element 1: m_StartTime"},
        BadData{"LevelRangeBelowZero", "{}", R"({"m_PF_Enemy": "Grunt", "m_MinLevel": -3, "m_MaxLevel": -1})",
                "element 0: the level range -3..-1 never matches a battle"},
        BadData{"LevelRangeUpsideDownBelowZero", "{}",
                R"({"m_PF_Enemy": "Grunt", "m_MinLevel": -1, "m_MaxLevel": -2})",
                "element 0: the level range -1..-2 never matches a battle"}),
    [](const auto& p) { return p.param.name; });

} // namespace
