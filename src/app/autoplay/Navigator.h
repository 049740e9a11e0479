#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tw {
class Collider;
class ContentLibrary;
class Scene;
} // namespace tw

namespace tw::autoplay {

// The bot's sense of where it can walk: a grid over the home territory and the battle field with every
// cell marked that a character standing there would touch something solid (fences, buildings, towers,
// rocks). Paths are found on it with A*, and followed by steering at the farthest path point in plain
// sight, so the leader walks straight across open ground and round corners only where it must.
class Navigator {
public:
    // Marks what is solid now. `passable` (the closed gate, which opens as the leader comes) is left out.
    void Survey(const Scene& scene, const ContentLibrary& content, const Collider* passable);
    // A path from start to goal; false when there is none (the path is then empty).
    bool Plan(glm::vec3 start, glm::vec3 goal);
    void ClearPath() { m_Path.clear(); }
    bool HasPath() const { return !m_Path.empty(); }
    glm::vec3 Goal() const { return m_Goal; }
    // The point to head for now.
    glm::vec3 Steer(glm::vec3 from);
    // Whether a character could walk straight from a to b.
    bool LineClear(glm::vec3 a, glm::vec3 b) const;
    // Treats a disc as solid for the next surveys until `until` (a spot the bot got stuck at).
    void Block(glm::vec3 centre, float radius, double until);
    void Forget(double now);
    bool Blocked(glm::vec3 p) const;

private:
    int Cell(glm::vec3 p) const; // -1 outside the grid
    glm::vec3 Centre(int cell) const;
    int NearestFree(int cell, int reach) const;

    struct TemporaryBlock {
        glm::vec2 centre;
        float radius;
        double until;
    };
    std::vector<unsigned char> m_Solid;
    std::vector<TemporaryBlock> m_Blocks;
    std::vector<glm::vec3> m_Path;
    std::size_t m_Next = 0;
    glm::vec3 m_Goal{0.0f};
    // A* scratch, kept between plans.
    std::vector<float> m_Cost;
    std::vector<int> m_From;
    std::vector<unsigned char> m_Closed;
};

} // namespace tw::autoplay
