#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tw::autoplay {

// The economy at one moment, as the CSV records it.
struct EconomySnapshot {
    int coins = 0;
    int material = 0;
    int handedIn = 0;  // material handed in at the exchange since the run began
    int fromBase = 0;  // material picked up from the main base's produce since the run began
    int fromCrops = 0; // material picked up from harvested crops since the run began
    int harvested = 0; // crops cut down since the run began
    int army = 0;
    int armyMax = 0;
    int plots = 0;
    int farmLevel = 0;
    int farmTier = 0; // which crop grows: the farm level in steps of the plots' tier length
    int armySizeLevel = 0;
    int damageLevel = 0;
    int mergeLevel = 0;
    int productionLevel = 0;
    int capacityLevel = 0;
    int battle = 1; // the next battle's number
    int won = 0;
    int lost = 0;
    bool atHome = true; // gathering, not in a battle or on its end screen (not written to the CSV)
};

// Where the material came from, and how steadily the coins bought something, over a run.
struct EconomyFigures {
    // Of the material picked up, the part the crops brought, in 0..1 (0 when nothing was picked up).
    double cropShare = 0.0;
    // The lowest crop share of any 20-minute stretch from the start (a last, shorter stretch counts when it
    // is at least half as long); the whole run's share when the run is shorter than that.
    double worstWindowCropShare = 0.0;
    int purchases = 0; // moments at which something was bought (several in one frame count once)
    // Between the start, every purchase and the end of the run: the longest and the median wait.
    double longestGap = 0.0;
    double medianGap = 0.0;
    // The longest wait counting only the time at home: what gathering alone took, battles left out.
    double longestGapAtHome = 0.0;
};

// Writes one CSV row per game second and one more at every purchase and battle result, and notes when
// each kind of event first happened. The figures are whole numbers and the time is printed from the frame
// count, so two runs of one seed write the same bytes.
class EconomyLog {
public:
    // out may be null: the milestones are kept all the same.
    explicit EconomyLog(std::ostream* out);
    // After every frame; `events` are what the driver saw happen that the figures do not show ("refill").
    void Record(double time, bool wholeSecond, const EconomySnapshot& now,
                const std::vector<std::string>& events);
    // Game seconds of the first event of that name ("plot", "won", "farm-tier", "harvest", ...), or < 0.
    double First(const std::string& event) const;
    const EconomySnapshot& Last() const { return m_Last; }
    // The figures from the start to `endTime`.
    EconomyFigures Figures(double endTime) const;

    static const char* HEADER;
    static constexpr double SHARE_WINDOW = 1200.0; // seconds

private:
    void Row(double time, const EconomySnapshot& s, const std::string& event);

    std::ostream* m_Out;
    EconomySnapshot m_Last;
    bool m_Started = false;
    std::map<std::string, double> m_First;
    double m_LastTime = 0.0;
    double m_HomeTime = 0.0; // game seconds spent at home so far
    struct Purchase {
        double time;
        double homeTime;
    };
    std::vector<Purchase> m_Purchases; // when something was bought
    // Material from the crops and from the base at the start of each share window after the first.
    std::vector<std::pair<int, int>> m_WindowStarts;
};

} // namespace tw::autoplay
