/*
 * Checks overlap, point distance and bounds for spheres, capsules and boxes. Hand-placed pairs,
 * many of them just inside or just outside contact, go through Overlaps in both argument orders.
 * Seeded random spheres then compare Overlaps with DistanceSquared, so the two must tell the same
 * story. The bounds test compares corners worked out by hand. The tests share no state, only the
 * two helpers that build rotated boxes.
 */
#include "platform/physics/Volume.h"

#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <random>

namespace tw {
namespace {

// Starts from an unrotated box and replaces its three axes with the turned unit axes. The half
// extents are left alone, so halfExtents[i] is still measured along axes[i] after the turn.
Volume TurnedBox(glm::vec3 center, glm::vec3 halfExtents, glm::quat turn) {
    Volume v = Volume::Box(center, halfExtents);
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis(0.0f);
        axis[i] = 1.0f;
        v.axes[i] = turn * axis;
    }
    return v;
}

// Normalises the axis because angleAxis expects a unit vector, and callers pass ones such as {1,
// 2, 3}.
glm::quat About(glm::vec3 axis, float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

TEST(Volume, PairsOfEveryKind) {
    const Volume unitBox = Volume::Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    // Two thin rods turned about their long axes, crossing one above the other: only the axis across both
    // rods (an edge-edge axis) can separate them.
    const Volume rodX = TurnedBox({0, 0, 0}, {2, 0.1f, 0.1f}, About({1, 0, 0}, 45));
    // The 45 degree turn stands the square section on its corner, so a rod reaches 0.1 * sqrt(2) =
    // 0.141 up or down. Two rods therefore meet at a height of 0.283: 0.27 overlaps and 0.3 does
    // not.
    auto rodZ = [](float y) { return TurnedBox({0, y, 0}, {0.1f, 0.1f, 2}, About({0, 0, 1}, 45)); };
    struct Case {
        const char* name;
        Volume a;
        Volume b;
        bool overlap;
    };
    // Exact contact counts as overlap. Near misses come from short sums: the centre (1, 1, 1) is
    // sqrt(0.75) = 0.866 from the box corner, so radius 0.85 misses and 0.87 hits. The capsule at
    // (0.9, 0.9) is 0.566 from the box edge, between 0.5 and 0.58. The turned box reaches 0.707
    // towards the unit box, to x = 0.443 from 1.15 but only 0.543 from 1.25.
    const Case cases[] = {
        {"spheres apart", Volume::Sphere({0, 0, 0}, 1), Volume::Sphere({2.01f, 0, 0}, 1), false},
        {"spheres touching", Volume::Sphere({0, 0, 0}, 1), Volume::Sphere({2, 0, 0}, 1), true},
        {"sphere by a box face", Volume::Sphere({1.4f, 0, 0}, 0.91f), unitBox, true},
        {"sphere off a box corner", Volume::Sphere({1, 1, 1}, 0.85f), unitBox, false},
        {"sphere at a box corner", Volume::Sphere({1, 1, 1}, 0.87f), unitBox, true},
        {"sphere inside a box", Volume::Sphere({0.1f, 0, 0}, 0.01f), unitBox, true},
        {"capsule beside a sphere", Volume::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
         Volume::Sphere({1.4f, 0.9f, 0}, 0.95f), true},
        {"capsule end past a sphere", Volume::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
         Volume::Sphere({0, 2.6f, 0}, 1.0f), false},
        {"parallel capsules", Volume::Capsule({0, -1, 0}, {0, 1, 0}, 0.5f),
         Volume::Capsule({0.99f, -1, 0}, {0.99f, 1, 0}, 0.5f), true},
        {"crossing capsules apart", Volume::Capsule({-1, 0, 0}, {1, 0, 0}, 0.2f),
         Volume::Capsule({0, 0.5f, -1}, {0, 0.5f, 1}, 0.2f), false},
        {"capsule through a box", Volume::Capsule({-3, 0, 0}, {3, 0, 0}, 0.1f), unitBox, true},
        {"capsule past a box edge", Volume::Capsule({-3, 0.9f, 0.9f}, {3, 0.9f, 0.9f}, 0.5f), unitBox, false},
        {"capsule grazing a box edge", Volume::Capsule({-3, 0.9f, 0.9f}, {3, 0.9f, 0.9f}, 0.58f), unitBox,
         true},
        {"capsule across above a box", Volume::Capsule({-3, 0.8f, -3}, {3, 0.8f, 3}, 0.25f), unitBox, false},
        {"boxes apart on a face axis", unitBox, Volume::Box({1.1f, 0, 0}, {0.5f, 0.5f, 0.5f}), false},
        {"boxes touching", unitBox, Volume::Box({1.0f, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
        {"turned box corner into a box", unitBox,
         TurnedBox({1.15f, 0, 0}, {0.5f, 0.5f, 0.5f}, About({0, 0, 1}, 45)), true},
        {"turned box corner short of a box", unitBox,
         TurnedBox({1.25f, 0, 0}, {0.5f, 0.5f, 0.5f}, About({0, 0, 1}, 45)), false},
        {"rods apart on the edge axis", rodX, rodZ(0.3f), false},
        {"rods crossing", rodX, rodZ(0.27f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlaps(c.a, c.b), c.overlap);
        // The swapped call catches a pair of kinds that is handled correctly in one order only.
        EXPECT_EQ(Overlaps(c.b, c.a), c.overlap);
    }
}

// A sphere overlaps a volume exactly when its centre lies within its radius of it.
TEST(Volume, SphereOverlapAgreesWithDistance) {
    // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) {
        // Dropping 8 of the 32 bits leaves 24, which a float holds exactly, so the fraction is at
        // least 0 and below 1.
        return lo + (hi - lo) * static_cast<float>(rng() >> 8) / static_cast<float>(1u << 24);
    };
    const Volume shapes[] = {
        TurnedBox({0.3f, -0.2f, 0.1f}, {1.0f, 0.4f, 0.7f}, About({1, 2, 3}, 37)),
        Volume::Capsule({-1, -0.5f, 0.2f}, {0.8f, 1.0f, -0.4f}, 0.6f),
        Volume::Sphere({0.2f, 0.1f, -0.3f}, 0.9f),
    };
    int near = 0;
    for (const Volume& shape : shapes) {
        for (int i = 0; i < 3000; ++i) {
            const glm::vec3 p(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
            const float r = uniform(0.05f, 1.5f);
            const float d2 = DistanceSquared(p, shape);
            if (std::abs(std::sqrt(d2) - r) < 1e-3f) {
                continue; // too close to call in floats
            }
            // Counts the samples really compared, not the ones skipped above.
            ++near;
            EXPECT_EQ(Overlaps(Volume::Sphere(p, r), shape), d2 <= r * r)
                << p.x << " " << p.y << " " << p.z << " " << r;
        }
    }
    // Of 3 * 3000 = 9000 samples, more than 8000 must have been compared, so the skip cannot
    // quietly empty the test.
    EXPECT_GT(near, 8000);
}

TEST(Volume, BoundsHoldTheVolume) {
    // A quarter turn about y swaps the x and z extents, giving world half extents (0.25, 0.5, 1)
    // around (1, 2, 3).
    const Volume box = TurnedBox({1, 2, 3}, {1, 0.5f, 0.25f}, About({0, 1, 0}, 90));
    glm::vec3 lo;
    glm::vec3 hi;
    Bounds(box, lo, hi);
    EXPECT_LT(glm::length(lo - glm::vec3(0.75f, 1.5f, 2.0f)), 1e-5f);
    EXPECT_LT(glm::length(hi - glm::vec3(1.25f, 2.5f, 4.0f)), 1e-5f);
    // The capsule's bounds are those of its segment grown by the radius: y runs from 0 - 0.5 to 2
    // + 0.5.
    Bounds(Volume::Capsule({0, 0, 0}, {0, 2, 0}, 0.5f), lo, hi);
    EXPECT_LT(glm::length(lo - glm::vec3(-0.5f, -0.5f, -0.5f)), 1e-5f);
    EXPECT_LT(glm::length(hi - glm::vec3(0.5f, 2.5f, 0.5f)), 1e-5f);
}

} // namespace
} // namespace tw
