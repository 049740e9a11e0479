/*
 * Turns a run's economy snapshots into CSV rows and, at the end, into summary figures. Record
 * compares each snapshot with the one kept from the call before and reads events off the counters
 * that rose, so its calls must come in order of time. The same pass keeps the first time of each
 * event, the purchase moments and the totals at each window start, from which First and Figures
 * answer. Only the rows need the stream.
 */
#include "app/autoplay/EconomyLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tw::autoplay {
namespace {

// The events that spend coins.
bool IsPurchase(const std::string& event) {
    // These must spell the names Record passes to add; "refill" has no counter there and arrives
    // through `events`. A name missing here still gets its row but does not end a purchase gap.
    for (const char* name :
         {"plot", "farm-level", "army-size", "damage", "merge", "refill", "production", "capacity"}) {
        if (event == name) {
            return true;
        }
    }
    return false;
}

double Share(int crops, int base) {
    const int all = crops + base;
    return all > 0 ? static_cast<double>(crops) / static_cast<double>(all) : 0.0;
}

} // namespace

const char* EconomyLog::HEADER =
    "time,coins,material,handed_in,from_base,from_crops,harvested,army,army_max,plots,farm_level,"
    "army_size_level,damage_level,merge_level,production_level,capacity_level,"
    "battle,won,lost,event\n";

EconomyLog::EconomyLog(std::ostream* out) : m_Out(out) {
    if (m_Out != nullptr) {
        *m_Out << HEADER;
    }
}

void EconomyLog::Row(double time, const EconomySnapshot& s, const std::string& event) {
    if (m_Out == nullptr) {
        return;
    }
    char line[256];
    // The order must match HEADER column for column. The trailing comma opens the last column,
    // which Row fills with the event text, empty on a plain second. farmTier and atHome are not
    // written.
    std::snprintf(line, sizeof line, "%.2f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", time,
                  s.coins, s.material, s.handedIn, s.fromBase, s.fromCrops, s.harvested, s.army, s.armyMax,
                  s.plots, s.farmLevel, s.armySizeLevel, s.damageLevel, s.mergeLevel, s.productionLevel,
                  s.capacityLevel, s.battle, s.won, s.lost);
    *m_Out << line << event << "\n";
}

void EconomyLog::Record(double time, bool wholeSecond, const EconomySnapshot& now,
                        const std::vector<std::string>& events) {
    std::string event;
    bool bought = false;
    auto add = [&](const char* name) {
        if (!event.empty()) {
            event += ";";
        }
        event += name;
        // try_emplace leaves an existing entry alone, so a later event of the same name cannot
        // move the first time.
        m_First.try_emplace(name, time);
        bought = bought || IsPurchase(name);
    };
    // Runs before m_Last is replaced, so pickups in the frame that crosses a boundary belong to
    // the new window. At time 1200.02 with no starts stored, 1200 is passed and one is added; 2400
    // is not. A jump over several boundaries stores the same totals for each, which keeps index
    // and time in step.
    while (time >= SHARE_WINDOW * static_cast<double>(m_WindowStarts.size() + 1)) {
        m_WindowStarts.emplace_back(m_Last.fromCrops, m_Last.fromBase);
    }
    // The first snapshot has no predecessor, so levels the run starts with are not taken for
    // purchases.
    if (m_Started) {
        const EconomySnapshot& was = m_Last;
        if (now.plots > was.plots) {
            add("plot");
        }
        if (now.farmLevel > was.farmLevel) {
            add("farm-level");
        }
        if (now.farmTier > was.farmTier) {
            add("farm-tier");
        }
        if (now.armySizeLevel > was.armySizeLevel) {
            add("army-size");
        }
        if (now.damageLevel > was.damageLevel) {
            add("damage");
        }
        if (now.mergeLevel > was.mergeLevel) {
            add("merge");
        }
        if (now.productionLevel > was.productionLevel) {
            add("production");
        }
        if (now.capacityLevel > was.capacityLevel) {
            add("capacity");
        }
        if (now.won > was.won) {
            add("won");
        }
        if (now.lost > was.lost) {
            add("lost");
        }
        // Not rows of their own: they happen every few seconds.
        if (now.harvested > was.harvested) {
            m_First.try_emplace("harvest", time);
        }
        if (now.handedIn > was.handedIn) {
            m_First.try_emplace("hand-in", time);
        }
    }
    for (const std::string& e : events) {
        add(e.c_str());
    }
    // A frame counts as home time only when both its ends were at home. This comes before the
    // purchase is stored, so that purchase's homeTime includes the current frame.
    if (m_Started && m_Last.atHome && now.atHome) {
        m_HomeTime += time - m_LastTime;
    }
    m_LastTime = time;
    if (bought) {
        m_Purchases.push_back({time, m_HomeTime});
    }
    if (wholeSecond || !event.empty() || !m_Started) {
        Row(time, now, event);
    }
    m_Last = now;
    m_Started = true;
}

double EconomyLog::First(const std::string& event) const {
    const auto it = m_First.find(event);
    return it != m_First.end() ? it->second : -1.0;
}

EconomyFigures EconomyLog::Figures(double endTime) const {
    EconomyFigures f;
    f.cropShare = Share(m_Last.fromCrops, m_Last.fromBase);
    // Each stretch from its start to the next one's, the last to the end of the run.
    std::vector<std::pair<int, int>> starts{{0, 0}};
    // With {0, 0} in front, entry i holds the totals at i * SHARE_WINDOW seconds.
    starts.insert(starts.end(), m_WindowStarts.begin(), m_WindowStarts.end());
    bool any = false;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const bool last = i + 1 == starts.size();
        const double length = last ? endTime - SHARE_WINDOW * static_cast<double>(i) : SHARE_WINDOW;
        // Only the last stretch can be this short: a run ending at 3100 leaves 700 seconds, which
        // count, while one ending at 2900 leaves 500, which do not.
        if (length < SHARE_WINDOW / 2.0) {
            continue;
        }
        const std::pair<int, int> end = last ? std::pair(m_Last.fromCrops, m_Last.fromBase) : starts[i + 1];
        const int crops = end.first - starts[i].first;
        const int base = end.second - starts[i].second;
        // A stretch without pickups has no share; taking it as 0 would make it the worst window.
        if (crops + base == 0) {
            continue;
        }
        const double share = Share(crops, base);
        f.worstWindowCropShare = any ? std::min(f.worstWindowCropShare, share) : share;
        any = true;
    }
    if (!any) {
        f.worstWindowCropShare = f.cropShare; // a run too short for a stretch of its own
    }
    f.purchases = static_cast<int>(m_Purchases.size());
    std::vector<double> gaps;
    Purchase since{0.0, 0.0};
    for (const Purchase& p : m_Purchases) {
        gaps.push_back(p.time - since.time);
        f.longestGapAtHome = std::max(f.longestGapAtHome, p.homeTime - since.homeTime);
        since = p;
    }
    // The wait after the last purchase counts too, so gaps holds at least one value for back() and
    // the median even when nothing was bought.
    gaps.push_back(std::max(0.0, endTime - since.time));
    f.longestGapAtHome = std::max(f.longestGapAtHome, m_HomeTime - since.homeTime);
    std::sort(gaps.begin(), gaps.end());
    f.longestGap = gaps.back();
    const std::size_t middle = gaps.size() / 2;
    // Purchases at 10 and 40 with the end at 100 give 10, 30 and 60, so the median is 30; with
    // only the one at 10, the gaps 10 and 90 average to 50.
    f.medianGap = gaps.size() % 2 == 1 ? gaps[middle] : (gaps[middle - 1] + gaps[middle]) / 2.0;
    return f;
}

} // namespace tw::autoplay
