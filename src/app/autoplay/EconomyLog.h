#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tw::autoplay {

// The economy at one moment, as the CSV records it.
struct EconomySnapshot {
    int coins = 0;
    int material = 0;
    int handedIn = 0;  // material handed in at the exchange since the run began
    int fromBase = 0;  // material picked up from the main base's produce since the run began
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

    static const char* HEADER;

private:
    void Row(double time, const EconomySnapshot& s, const std::string& event);

    std::ostream* m_Out;
    EconomySnapshot m_Last;
    bool m_Started = false;
    std::map<std::string, double> m_First;
};

} // namespace tw::autoplay
