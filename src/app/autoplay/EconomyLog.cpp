/*
 * Turns a stream of economy snapshots into CSV rows and a table of first times. Record compares
 * each snapshot with the one before, names what rose, adds the caller's own events, and passes the
 * joined names to Row. The first times are kept even without a stream, so First works either way.
 */
#include "app/autoplay/EconomyLog.h"

#include <cstdio>

namespace tw::autoplay {

// The columns must stay in the order Row prints them. The farm tier has no column and shows only
// as an event.
const char* EconomyLog::HEADER =
    "time,coins,material,handed_in,from_base,harvested,army,army_max,plots,farm_level,"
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
    // Room enough: 17 ints of at most 11 characters, each with a comma, take 204 bytes, leaving 52
    // for the time, its comma and the terminator. The event text is streamed separately, so its
    // length does not matter here.
    char line[256];
    std::snprintf(line, sizeof line, "%.2f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", time,
                  s.coins, s.material, s.handedIn, s.fromBase, s.harvested, s.army, s.armyMax, s.plots,
                  s.farmLevel, s.armySizeLevel, s.damageLevel, s.mergeLevel, s.productionLevel,
                  s.capacityLevel, s.battle, s.won, s.lost);
    *m_Out << line << event << "\n";
}

void EconomyLog::Record(double time, bool wholeSecond, const EconomySnapshot& now,
                        const std::vector<std::string>& events) {
    std::string event;
    // Joins names with a semicolon, since a comma would start a new column: a plot and a win in
    // one frame give "plot;won". try_emplace leaves an existing time alone, so later repeats do
    // not move it.
    auto add = [&](const char* name) {
        if (!event.empty()) {
            event += ";";
        }
        event += name;
        m_First.try_emplace(name, time);
    };
    // The first snapshot has nothing to be compared with, so levels already held at the start are
    // not logged as purchases.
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
    if (wholeSecond || !event.empty() || !m_Started) {
        Row(time, now, event);
    }
    // Must come after the comparisons, because was refers to m_Last itself.
    m_Last = now;
    m_Started = true;
}

double EconomyLog::First(const std::string& event) const {
    const auto it = m_First.find(event);
    return it != m_First.end() ? it->second : -1.0;
}

} // namespace tw::autoplay
