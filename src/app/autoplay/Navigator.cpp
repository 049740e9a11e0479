/*
 * Finds walking routes over a flat grid laid on the world. Survey marks the cells a character
 * cannot stand in, Plan searches that grid for a path, and Steer, called as the walker moves,
 * picks the path point to head for. Survey has to run before Plan can succeed, and a path already
 * planned is not revised by a later Survey. Temporary blocks go through the same grid: Block and
 * Forget only edit a list, which takes effect at the next Survey.
 */
#include "app/autoplay/Navigator.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Volume.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <queue>
#include <string_view>
#include <utility>

namespace tw::autoplay {
namespace {

// From the far side of the home fence to the palisade at the battle field's far end.
constexpr float MIN_X = -48.0f;
constexpr float MIN_Z = -76.0f;
// With 192 columns and 420 rows, the grid spans 96 by 210 units from the minimum corner. Changing
// the cell size alone would shrink or stretch the covered area.
constexpr float CELL = 0.5f;
constexpr int COLUMNS = 192; // to x 48
constexpr int ROWS = 420;    // to z 134
// A character's half width and a little room, so the file behind the leader clears corners too.
constexpr float CLEARANCE = 0.55f;
// The height at which a walking character meets things.
constexpr float WAIST = 0.6f;

// Layers whose colliders never stop a character: the ground itself, other characters and enemies (they
// move), pickups and projectiles, and the range spheres.
constexpr std::string_view WALK_THROUGH[] = {"Ground",     "Player",      "Enemy",      "Pickup",
                                             "Projectile", "PlayerRange", "EnemyRange", "Trigger"};

} // namespace

// Cells are numbered row by row, and -1 means outside the grid. The point (0, 0, 0) falls in
// column 96, row 152, so cell 152 * 192 + 96 = 29280, whose centre is (0.25, 0, 0.25). floor
// matters just outside the edge: x -48.2 gives -0.4, which a bare cast would turn into column 0.
int Navigator::Cell(glm::vec3 p) const {
    const int c = static_cast<int>(std::floor((p.x - MIN_X) / CELL));
    const int r = static_cast<int>(std::floor((p.z - MIN_Z) / CELL));
    if (c < 0 || r < 0 || c >= COLUMNS || r >= ROWS) {
        return -1;
    }
    return r * COLUMNS + c;
}

glm::vec3 Navigator::Centre(int cell) const {
    const int c = cell % COLUMNS;
    const int r = cell / COLUMNS;
    return {MIN_X + (static_cast<float>(c) + 0.5f) * CELL, 0.0f,
            MIN_Z + (static_cast<float>(r) + 0.5f) * CELL};
}

// Outside the grid, or before the first Survey, everything counts as blocked.
bool Navigator::Blocked(glm::vec3 p) const {
    const int cell = Cell(p);
    return cell < 0 || m_Solid.empty() || m_Solid[static_cast<std::size_t>(cell)] != 0;
}

// Rebuilds the whole grid from the colliders that stand still, then stamps the temporary blocks on
// top. The collider given as passable is left out, so a route may lead through it; null leaves out
// none.
void Navigator::Survey(const Scene& scene, const ContentLibrary& content, const Collider* passable) {
    m_Solid.assign(static_cast<std::size_t>(COLUMNS * ROWS), 0);
    std::vector<int> skipLayers;
    for (std::string_view name : WALK_THROUGH) {
        if (const int layer = content.Layers().NameToLayer(name); layer >= 0) {
            skipLayers.push_back(layer);
        }
    }
    std::vector<Collider*> colliders;
    scene.FindObjectsOfType(colliders);
    for (const Collider* collider : colliders) {
        if (collider == passable || collider->IsTrigger() || collider->IsMover() || !collider->IsInWorld() ||
            collider->AttachedRigidbody() != nullptr ||
            std::find(skipLayers.begin(), skipLayers.end(), collider->GetGameObject().Layer()) !=
                skipLayers.end()) {
            continue;
        }
        const Volume& volume = collider->WorldVolume();
        glm::vec3 lo;
        glm::vec3 hi;
        Bounds(volume, lo, hi);
        if (hi.y < 0.15f || lo.y > 1.8f) {
            continue; // flat on the ground, or overhead
        }
        // The collider's box, widened by the clearance and clipped to the grid, limits which cells
        // get the exact distance test below.
        const int c0 = std::max(0, static_cast<int>(std::floor((lo.x - CLEARANCE - MIN_X) / CELL)));
        const int c1 = std::min(COLUMNS - 1, static_cast<int>(std::floor((hi.x + CLEARANCE - MIN_X) / CELL)));
        const int r0 = std::max(0, static_cast<int>(std::floor((lo.z - CLEARANCE - MIN_Z) / CELL)));
        const int r1 = std::min(ROWS - 1, static_cast<int>(std::floor((hi.z + CLEARANCE - MIN_Z) / CELL)));
        // Measuring at a height within the collider's own range keeps a vertical gap from eating
        // into the clearance. For a box with its top at 0.4, testing at 0.6 would shrink the
        // sideways reach from 0.55 to about 0.51.
        const float waist = std::clamp(WAIST, lo.y, hi.y);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                glm::vec3 p = Centre(r * COLUMNS + c);
                p.y = waist;
                // Obstacles grow by the clearance here, which lets the search treat the character
                // as a single point.
                if (DistanceSquared(p, volume) <= CLEARANCE * CLEARANCE) {
                    m_Solid[static_cast<std::size_t>(r * COLUMNS + c)] = 1;
                }
            }
        }
    }
    // The expiry time is not checked here, so Forget must run first for old blocks to drop out.
    // The radius is used as given, with no clearance added.
    for (const TemporaryBlock& block : m_Blocks) {
        const glm::vec3 lo(block.centre.x - block.radius, 0.0f, block.centre.y - block.radius);
        const int first = Cell(lo);
        // One cell more than the diameter needs, as the corner seldom lies on a cell edge: radius
        // 1 gives 4 + 1 = 5 cells a side.
        const int span = static_cast<int>(std::ceil(2.0f * block.radius / CELL)) + 1;
        if (first < 0) {
            continue;
        }
        for (int r = first / COLUMNS; r < std::min(ROWS, first / COLUMNS + span); ++r) {
            for (int c = first % COLUMNS; c < std::min(COLUMNS, first % COLUMNS + span); ++c) {
                const glm::vec3 p = Centre(r * COLUMNS + c);
                if (glm::distance(glm::vec2(p.x, p.z), block.centre) <= block.radius) {
                    m_Solid[static_cast<std::size_t>(r * COLUMNS + c)] = 1;
                }
            }
        }
    }
}

void Navigator::Block(glm::vec3 centre, float radius, double until) {
    m_Blocks.push_back({glm::vec2(centre.x, centre.z), radius, until});
}

void Navigator::Forget(double now) {
    std::erase_if(m_Blocks, [now](const TemporaryBlock& b) { return b.until <= now; });
}

// Returns the cell itself if free, otherwise a free one at most reach cells away in either axis,
// or -1. It indexes m_Solid directly, so the grid must have been surveyed.
int Navigator::NearestFree(int cell, int reach) const {
    if (cell < 0) {
        return -1;
    }
    if (m_Solid[static_cast<std::size_t>(cell)] == 0) {
        return cell;
    }
    const int c = cell % COLUMNS;
    const int r = cell / COLUMNS;
    // Ring by ring, so the nearest free cell wins; within a ring the scan order decides, the same every run.
    for (int ring = 1; ring <= reach; ++ring) {
        int best = -1;
        int bestDistance = 0;
        for (int dr = -ring; dr <= ring; ++dr) {
            for (int dc = -ring; dc <= ring; ++dc) {
                // Inner cells were already tried by the smaller rings.
                if (std::max(std::abs(dr), std::abs(dc)) != ring) {
                    continue;
                }
                const int rr = r + dr;
                const int cc = c + dc;
                if (rr < 0 || cc < 0 || rr >= ROWS || cc >= COLUMNS ||
                    m_Solid[static_cast<std::size_t>(rr * COLUMNS + cc)] != 0) {
                    continue;
                }
                const int d = dr * dr + dc * dc;
                if (best < 0 || d < bestDistance) {
                    best = rr * COLUMNS + cc;
                    bestDistance = d;
                }
            }
        }
        if (best >= 0) {
            return best;
        }
    }
    return -1;
}

// A* search from start to goal. On failure the path stays empty but m_Goal is already set, so
// Steer then points straight at the goal.
bool Navigator::Plan(glm::vec3 start, glm::vec3 goal) {
    m_Path.clear();
    m_Next = 0;
    m_Goal = goal;
    if (m_Solid.empty()) {
        return false;
    }
    // Either end may lie in a solid cell, for instance beside a wall within the clearance, so each
    // is moved to a free cell: up to 6 cells (3 units) for the start and 10 (5 units) for the
    // goal.
    const int from = NearestFree(Cell(start), 6);
    const int to = NearestFree(Cell(goal), 10);
    if (from < 0 || to < 0) {
        return false;
    }
    const std::size_t cells = m_Solid.size();
    m_Cost.assign(cells, std::numeric_limits<float>::infinity());
    m_From.assign(cells, -1);
    m_Closed.assign(cells, 0);
    const int goalC = to % COLUMNS;
    const int goalR = to / COLUMNS;
    // The cost in cells if nothing were in the way: 5 columns and 2 rows give 5 + 0.414 * 2 =
    // 5.83, that is two diagonal steps and three straight ones. It never exceeds the real cost,
    // which keeps the found path a shortest one.
    auto heuristic = [&](int cell) {
        const float dc = static_cast<float>(std::abs(cell % COLUMNS - goalC));
        const float dr = static_cast<float>(std::abs(cell / COLUMNS - goalR));
        return std::max(dc, dr) + 0.41421356f * std::min(dc, dr);
    };
    using Entry = std::pair<float, int>;
    // std::greater puts the lowest estimate on top, and equal estimates fall back to the lower
    // cell number, so ties break the same way every run.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    m_Cost[static_cast<std::size_t>(from)] = 0.0f;
    open.emplace(heuristic(from), from);
    // The four straight steps come first; the tests on k >= 4 below rely on that order.
    static constexpr int DC[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int DR[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    bool found = false;
    while (!open.empty()) {
        const int cell = open.top().second;
        open.pop();
        // A cell is queued again whenever a cheaper way to it turns up, so outdated entries
        // surface later and are dropped here.
        if (m_Closed[static_cast<std::size_t>(cell)] != 0) {
            continue;
        }
        m_Closed[static_cast<std::size_t>(cell)] = 1;
        if (cell == to) {
            found = true;
            break;
        }
        const int c = cell % COLUMNS;
        const int r = cell / COLUMNS;
        for (int k = 0; k < 8; ++k) {
            const int cc = c + DC[k];
            const int rr = r + DR[k];
            if (cc < 0 || rr < 0 || cc >= COLUMNS || rr >= ROWS) {
                continue;
            }
            const int next = rr * COLUMNS + cc;
            if (m_Solid[static_cast<std::size_t>(next)] != 0) {
                continue;
            }
            // No cutting a corner between two solid cells.
            if (k >= 4 && (m_Solid[static_cast<std::size_t>(r * COLUMNS + cc)] != 0 ||
                           m_Solid[static_cast<std::size_t>(rr * COLUMNS + c)] != 0)) {
                continue;
            }
            const float cost = m_Cost[static_cast<std::size_t>(cell)] + (k >= 4 ? 1.41421356f : 1.0f);
            if (cost < m_Cost[static_cast<std::size_t>(next)]) {
                m_Cost[static_cast<std::size_t>(next)] = cost;
                m_From[static_cast<std::size_t>(next)] = cell;
                open.emplace(cost + heuristic(next), next);
            }
        }
    }
    if (!found) {
        return false;
    }
    // Follows the links back from the goal until the start, whose link is still -1, hence the
    // reversal afterwards.
    for (int cell = to; cell >= 0; cell = m_From[static_cast<std::size_t>(cell)]) {
        m_Path.push_back(Centre(cell));
    }
    std::reverse(m_Path.begin(), m_Path.end());
    // The exact goal ends the path even when its own cell is solid and the search had to stop at a
    // free cell nearby.
    m_Path.push_back(glm::vec3(goal.x, 0.0f, goal.z));
    return true;
}

// Samples the segment at most a quarter unit apart: a length of 1 gives 4 steps and tests at 0.25,
// 0.5 and 0.75. The two ends are not tested, as the walker or the goal may itself be in a solid
// cell.
bool Navigator::LineClear(glm::vec3 a, glm::vec3 b) const {
    const glm::vec2 from(a.x, a.z);
    const glm::vec2 to(b.x, b.z);
    const float length = glm::distance(from, to);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (CELL * 0.5f))));
    for (int i = 1; i < steps; ++i) {
        const glm::vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        if (Blocked(glm::vec3(p.x, 0.0f, p.y))) {
            return false;
        }
    }
    return true;
}

// Returns a point to walk towards, not a direction. m_Next only moves forward until the next Plan,
// and it stays put while the following point is out of sight. Path points lie at height 0, whereas
// the fallback keeps the goal's own height.
glm::vec3 Navigator::Steer(glm::vec3 from) {
    if (m_Path.empty()) {
        return m_Goal;
    }
    // Skip ahead to the farthest point in plain sight, a bounded look ahead per frame.
    for (int look = 0; look < 40 && m_Next + 1 < m_Path.size(); ++look) {
        if (!LineClear(from, m_Path[m_Next + 1])) {
            break;
        }
        ++m_Next;
    }
    return m_Path[m_Next];
}

} // namespace tw::autoplay
