// Half an hour of the greedy bot on the game's own content, from a fresh install: the economy keeps its
// shape. The crops bring about half of the material (and never too little of it for long), a purchase
// comes every few minutes at worst, and every card the bot opens promises a gain. Long runs over many
// seeds are scripts/balance-report's; this one seed guards the content between them.
#include "app/autoplay/AutoplayDriver.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "support/TestEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using autoplay::AutoplayPolicy;
using autoplay::Errand;
using autoplay::View;

constexpr double HALF_AN_HOUR = 1800.0;

// The number after a bonus's "+" ("+5", "+0.3"); a text that is not a gain reads as -1.
double Gain(const std::string& text) {
    if (text.size() < 2 || text[0] != '+') {
        return -1.0;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + 1, &end);
    return *end == '\0' ? value : -1.0;
}

// Plays the greedy policy and, whenever it is asked for the next errand, reads the bonus on every buy
// button of the panels that stand open, as a player looks at a card before tapping it.
class GreedyReadingCards final : public AutoplayPolicy {
public:
    struct Seen {
        int bonusesRead = 0;
        std::vector<std::string> noGain; // "at 312 s: /UpgradesCanvas/...: +0"
    };
    explicit GreedyReadingCards(Seen& seen) : m_Greedy(autoplay::MakePolicy("greedy")), m_Seen(seen) {}
    Errand Next(const View& view) override {
        if (view.scene != nullptr) {
            for (const Btn_Upgrade* button : view.scene->FindObjectsOfType<Btn_Upgrade>()) {
                const UIText* bonus = button->m_TxtBonus.Get();
                if (bonus == nullptr || !bonus->GetGameObject().ActiveInHierarchy()) {
                    continue;
                }
                ++m_Seen.bonusesRead;
                if (Gain(bonus->m_Text) <= 0.0) {
                    m_Seen.noGain.push_back("at " + std::to_string(static_cast<int>(view.time)) +
                                            " s: " + button->GetGameObject().Path() + ": " + bonus->m_Text);
                }
            }
        }
        return m_Greedy->Next(view);
    }
    void Ended(const Errand& errand, bool done, const View& view) override {
        m_Greedy->Ended(errand, done, view);
    }

private:
    std::unique_ptr<AutoplayPolicy> m_Greedy;
    Seen& m_Seen;
};

TEST(Balance, HalfAnHourOfGreedyPlayKeepsTheEconomysShape) {
    TempDir dir;
    autoplay::AutoplayOptions options;
    options.session.contentDir = std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "content";
    options.session.dataDir = dir.Path() / "data";
    options.session.seed = 1;
    options.seconds = HALF_AN_HOUR;
    GreedyReadingCards::Seen seen;
    options.makePolicy = [&seen] { return std::make_unique<GreedyReadingCards>(seen); };
    autoplay::AutoplayDriver driver(options);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(driver.Run(out, err), 0) << err.str();

    const autoplay::EconomyFigures f = driver.Log().Figures(HALF_AN_HOUR);
    EXPECT_GE(f.cropShare, 0.40) << out.str();
    EXPECT_LE(f.cropShare, 0.60) << out.str();
    EXPECT_GE(f.worstWindowCropShare, 0.30) << out.str();
    EXPECT_LE(f.longestGap, 240.0) << out.str();
    EXPECT_LE(f.medianGap, 90.0) << out.str();
    EXPECT_GE(f.purchases, 20) << out.str();
    // The first battle is won early, as the first play means it to be.
    EXPECT_GE(driver.Log().First("won"), 0.0) << out.str();
    EXPECT_LE(driver.Log().First("won"), 360.0) << out.str();
    // The battles of the half hour: the army that grows with the economy wins them at its pace, none
    // drags on, and no losing streak stalls the game.
    const autoplay::BattleTally& battles = driver.Battles();
    EXPECT_GE(battles.Won(), 5) << out.str();
    EXPECT_LE(battles.LongestLosingRun(), 2) << out.str();
    EXPECT_LE(battles.LongestBattle(), 300.0) << out.str();
    EXPECT_GT(seen.bonusesRead, 10);
    for (const std::string& card : seen.noGain) {
        ADD_FAILURE() << "a card promises no gain " << card;
    }
}

} // namespace
} // namespace tw::test
