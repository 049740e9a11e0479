/*
 * Builds a small animated farm scene by hand: fixed scenery, a leader walked by the joystick with
 * an army filing behind, particle bursts, and a HUD over it. The constructor fills the scenery
 * list once and seeds the leader's trail. Step advances the clock, the leader, the trail and the
 * bursts; BuildFrame changes none of that state and turns it into a camera, lights, items and
 * particles. BuildUi projects world points through the camera of the frame it is given, so
 * BuildFrame has to fill that frame first.
 */
#include "app/demo/DemoScene.h"

#include "platform/render/RichText.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <optional>
#include <string>

namespace tw {

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
// Counts the leader, so seven follow. The last one stands 7 * 0.95 = 6.65 back along the trail,
// and the trail has to stay longer than that.
constexpr int ARMY_SIZE = 8;
constexpr float FOLLOW_SPACING = 0.95f;
constexpr float LEADER_SPEED = 5.0f;
constexpr int PLOT_SIDE = 10;
// Ten crops at this spacing reach 4.5 * 0.34 = 1.53 either side of the plot's centre, inside the
// bed's half width of 1.875.
constexpr float CROP_SPACING = 0.34f;
constexpr float BED_SIZE = 3.75f;

// These places are shared by the scenery, the bursts and the UI anchors, so moving one here moves
// its effects and labels along with it.
constexpr glm::vec3 BARN{-4.4f, 0.0f, 12.2f};
constexpr glm::vec3 EXCHANGE{4.2f, 0.0f, 12.0f};
constexpr glm::vec3 GATE{12.0f, 0.0f, 9.0f};
// The six plots form two columns at x = -3.3 and 3.3 and three rows 4.5 apart. With beds 3.75 wide
// that leaves a 0.75 gap between rows and a strip 2.85 wide down the middle for the path.
constexpr glm::vec3 LOCKED_PLOT{-3.3f, 0.0f, -3.0f};
constexpr glm::vec3 REGROW_PLOT{3.3f, 0.0f, 1.5f};
constexpr glm::vec3 GAIN_PLOT{-3.3f, 0.0f, 6.0f};

// The crop number is the kind that AddCrop switches on.
struct PlotSpec {
    glm::vec3 centre;
    int crop;
};

// Five planted plots of 10x10: 500 crops. The sixth, nearest the camera, is for sale.
constexpr PlotSpec PLOTS[] = {
    {{-3.3f, 0.0f, 1.5f}, 0}, {{3.3f, 0.0f, 6.0f}, 1},  {GAIN_PLOT, 2},
    {REGROW_PLOT, 3},         {{3.3f, 0.0f, -3.0f}, 4},
};

glm::vec4 Rgb(float r, float g, float b) {
    return glm::vec4(r, g, b, 1.0f);
}

// Cheap stable variation per index, for colours and sizes that should not look cloned.
float Hash(int i, int salt) {
    const float x =
        std::sin(static_cast<float>(i) * 12.9898f + static_cast<float>(salt) * 78.233f) * 43758.5453f;
    // floor rounds towards minus infinity, so negative values also end up between 0 and 1: -2.3
    // gives 0.7.
    return x - std::floor(x);
}

// Yaw 0 faces +z and 90 faces +x, which matches the atan2(x, z) used for headings in Step and
// BuildFrame.
glm::quat YawRotation(float degrees) {
    return glm::angleAxis(glm::radians(degrees), UP);
}

// The matrix scales first, then rotates, then translates, so the scale is measured along the
// mesh's own axes and a tilted slab keeps its shape. The default rotation is the identity; glm
// takes w first.
DrawItem Make(MeshKind mesh, glm::vec3 position, glm::vec3 scale, glm::vec4 color,
              glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), bool castsShadow = true) {
    DrawItem item;
    item.mesh = mesh;
    item.world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
                 glm::scale(glm::mat4(1.0f), scale);
    item.color = color;
    item.castsShadow = castsShadow;
    return item;
}

// Adds one plant. v varies its shape and w its colour; their salts, kind and kind + 7, never
// coincide for kinds 0 to 4, so size and tint vary independently. The same index always gives the
// same plant.
void AddCrop(std::vector<DrawItem>& items, int kind, glm::vec3 at, int i) {
    const float v = Hash(i, kind);
    const float w = Hash(i, kind + 7);
    switch (kind) {
    case 0: { // wheat
        const float h = 0.5f + 0.18f * v;
        // Half the height lifts the stalk's centre so that its foot stays at 0.1, the top of the
        // bed, whatever h is.
        items.push_back(Make(MeshKind::Cylinder, at + glm::vec3(0, h * 0.5f + 0.1f, 0),
                             glm::vec3(0.13f, h, 0.13f),
                             glm::mix(Rgb(0.96f, 0.78f, 0.28f), Rgb(0.9f, 0.66f, 0.2f), w)));
        break;
    }
    case 1: // cabbage
        items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 0.24f, 0),
                             glm::vec3(0.34f + 0.06f * v, 0.3f, 0.34f),
                             glm::mix(Rgb(0.5f, 0.85f, 0.32f), Rgb(0.36f, 0.7f, 0.28f), w)));
        break;
    case 2: // carrot tops
        items.push_back(
            Make(MeshKind::Cone, at + glm::vec3(0, 0.3f, 0), glm::vec3(0.22f, 0.4f + 0.1f * v, 0.22f),
                 glm::mix(Rgb(0.3f, 0.72f, 0.25f), Rgb(0.45f, 0.82f, 0.3f), w), YawRotation(45.0f * v)));
        break;
    case 3: // pumpkins
        items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 0.22f, 0),
                             glm::vec3(0.36f, 0.27f + 0.04f * v, 0.36f),
                             glm::mix(Rgb(1.0f, 0.58f, 0.12f), Rgb(0.95f, 0.45f, 0.1f), w)));
        break;
    // Takes every kind outside 0 to 3; the plot table uses 4.
    default: // corn
        items.push_back(Make(MeshKind::Capsule, at + glm::vec3(0, 0.4f, 0), glm::vec3(0.55f + 0.12f * v),
                             glm::mix(Rgb(0.98f, 0.86f, 0.3f), Rgb(0.92f, 0.76f, 0.22f), w)));
        break;
    }
}

// The index picks the shape as well as the variation: every third tree is a conifer, the others
// have a round crown.
void AddTree(std::vector<DrawItem>& items, glm::vec3 at, int i) {
    const float v = Hash(i, 31);
    const glm::vec4 trunk = Rgb(0.5f, 0.33f, 0.2f);
    if (i % 3 == 0) {
        items.push_back(
            Make(MeshKind::Cylinder, at + glm::vec3(0, 0.4f, 0), glm::vec3(0.3f, 0.8f, 0.3f), trunk));
        items.push_back(Make(MeshKind::Cone, at + glm::vec3(0, 1.9f, 0), glm::vec3(1.7f, 2.4f + v, 1.7f),
                             glm::mix(Rgb(0.16f, 0.5f, 0.3f), Rgb(0.2f, 0.58f, 0.32f), v)));
        return;
    }
    const float size = 1.7f + 0.8f * v;
    items.push_back(
        Make(MeshKind::Cylinder, at + glm::vec3(0, 0.6f, 0), glm::vec3(0.32f, 1.2f, 0.32f), trunk));
    // The crown's centre sits 0.45 of its size above the trunk's top while its radius is 0.5, so
    // trunk and crown overlap by 0.05 of the size and no gap shows at any size.
    items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 1.2f + size * 0.45f, 0), glm::vec3(size),
                         glm::mix(Rgb(0.3f, 0.68f, 0.25f), Rgb(0.45f, 0.78f, 0.28f), v)));
}

void AddBarn(std::vector<DrawItem>& items) {
    const glm::vec3 at = BARN;
    items.push_back(Make(MeshKind::Box, at + glm::vec3(0, 1.4f, 0), glm::vec3(3.8f, 2.8f, 3.4f),
                         Rgb(0.85f, 0.27f, 0.22f)));
    items.push_back(Make(MeshKind::Box, at + glm::vec3(0, 0.08f, 0), glm::vec3(4.2f, 0.16f, 3.8f),
                         Rgb(0.62f, 0.6f, 0.58f)));
    // A gable roof from two tilted slabs.
    for (const float side : {-1.0f, 1.0f}) {
        // The sign makes each slab fall away from the ridge. Tilted by 32 degrees, a half length
        // of 1.225 covers about 1.04 sideways, so slabs centred 1.0 from the middle just overlap
        // at the ridge, and their eaves come down to about 2.8, the top of the walls.
        const glm::quat tilt = glm::angleAxis(glm::radians(-32.0f * side), glm::vec3(0, 0, 1));
        items.push_back(Make(MeshKind::Box, at + glm::vec3(side * 1.0f, 3.45f, 0),
                             glm::vec3(2.45f, 0.22f, 3.8f), Rgb(0.42f, 0.24f, 0.2f), tilt));
    }
    // The wall's front face is at z = -1.7. The frame reaches -1.76 and the door after it -1.79,
    // so each layer stands a little proud of the one behind and their faces do not flicker against
    // each other.
    items.push_back(Make(MeshKind::Box, at + glm::vec3(0, 1.0f, -1.72f), glm::vec3(1.4f, 2.0f, 0.08f),
                         Rgb(0.97f, 0.95f, 0.9f)));
    items.push_back(Make(MeshKind::Box, at + glm::vec3(0, 0.95f, -1.76f), glm::vec3(1.1f, 1.8f, 0.06f),
                         Rgb(0.6f, 0.2f, 0.16f)));
    // Produce waiting to be picked up: a stack of crates.
    for (int i = 0; i < 5; ++i) {
        // Three crates on the ground and two on top. The upper row is 0.7 higher, one crate's
        // height, and shifted by about half a step so that it rests over the joints.
        const glm::vec3 offset = i < 3 ? glm::vec3(2.9f, 0.35f, -1.0f + 0.75f * static_cast<float>(i))
                                       : glm::vec3(2.9f, 1.05f, -0.62f + 0.75f * static_cast<float>(i - 3));
        items.push_back(Make(MeshKind::Box, at + offset, glm::vec3(0.7f), Rgb(0.78f, 0.56f, 0.32f),
                             YawRotation(8.0f * Hash(i, 3))));
    }
}

// The parts overlap in height so that no gaps show: the pillars run from 0.8 to 2.4, starting
// inside the disc that ends at 0.9 and ending inside the roof that begins at 2.35.
void AddExchange(std::vector<DrawItem>& items) {
    const glm::vec3 at = EXCHANGE;
    items.push_back(Make(MeshKind::Cylinder, at + glm::vec3(0, 0.3f, 0), glm::vec3(3.0f, 0.6f, 3.0f),
                         Rgb(0.66f, 0.68f, 0.74f)));
    items.push_back(Make(MeshKind::Cylinder, at + glm::vec3(0, 0.75f, 0), glm::vec3(2.3f, 0.3f, 2.3f),
                         Rgb(0.28f, 0.55f, 0.95f)));
    for (int i = 0; i < 4; ++i) {
        // The quarter-pi offset puts the pillars on the diagonals, at 45, 135, 225 and 315
        // degrees, leaving the side towards the camera open.
        const float a = glm::half_pi<float>() * static_cast<float>(i) + glm::quarter_pi<float>();
        items.push_back(Make(MeshKind::Cylinder,
                             at + glm::vec3(std::sin(a) * 1.25f, 1.6f, std::cos(a) * 1.25f),
                             glm::vec3(0.18f, 1.6f, 0.18f), Rgb(0.95f, 0.95f, 0.97f)));
    }
    items.push_back(Make(MeshKind::Cone, at + glm::vec3(0, 2.85f, 0), glm::vec3(3.2f, 1.0f, 3.2f),
                         Rgb(0.28f, 0.55f, 0.95f)));
}

void AddGate(std::vector<DrawItem>& items) {
    for (const float side : {-1.0f, 1.0f}) {
        items.push_back(Make(MeshKind::Box, GATE + glm::vec3(0, 1.6f, side * 2.0f),
                             glm::vec3(0.9f, 3.2f, 0.9f), Rgb(0.6f, 0.6f, 0.64f)));
        items.push_back(Make(MeshKind::Cone, GATE + glm::vec3(0, 3.7f, side * 2.0f),
                             glm::vec3(1.2f, 1.0f, 1.2f), Rgb(0.8f, 0.25f, 0.22f)));
    }
    // The beam reaches 1.6 either side of the centre and the posts' inner faces are at 1.55, so
    // its ends sink into them.
    items.push_back(Make(MeshKind::Box, GATE + glm::vec3(0, 2.9f, 0), glm::vec3(0.6f, 0.5f, 3.2f),
                         Rgb(0.5f, 0.34f, 0.22f)));
}

} // namespace

DemoScene::DemoScene() {
    std::vector<DrawItem>& items = m_Static;
    items.push_back(Make(MeshKind::Plane, glm::vec3(0, 0, 10), glm::vec3(140, 1, 140),
                         Rgb(0.47f, 0.76f, 0.34f), glm::quat(1, 0, 0, 0), false));
    // Raised by 0.015 because two planes at the same height would flicker through each other.
    items.push_back(Make(MeshKind::Plane, glm::vec3(0, 0.015f, 10), glm::vec3(2.0f, 1, 80),
                         Rgb(0.9f, 0.8f, 0.58f), glm::quat(1, 0, 0, 0), false));
    for (const PlotSpec& plot : PLOTS) {
        items.push_back(Make(MeshKind::Box, plot.centre + glm::vec3(0, 0.05f, 0),
                             glm::vec3(BED_SIZE, 0.1f, BED_SIZE), Rgb(0.58f, 0.4f, 0.25f),
                             glm::quat(1, 0, 0, 0), false));
        for (int x = 0; x < PLOT_SIDE; ++x) {
            for (int z = 0; z < PLOT_SIDE; ++z) {
                // 4.5 is (PLOT_SIDE - 1) / 2, which centres the rows on the bed. It has to change
                // together with PLOT_SIDE.
                const glm::vec3 at =
                    plot.centre + glm::vec3((static_cast<float>(x) - 4.5f) * CROP_SPACING, 0.0f,
                                            (static_cast<float>(z) - 4.5f) * CROP_SPACING);
                // The count runs on across plots, so it serves both as the total and as a distinct
                // variation index for each crop.
                AddCrop(items, plot.crop, at, m_CropCount++);
            }
        }
    }
    items.push_back(Make(MeshKind::Box, LOCKED_PLOT + glm::vec3(0, 0.05f, 0),
                         glm::vec3(BED_SIZE, 0.1f, BED_SIZE), Rgb(0.5f, 0.6f, 0.42f), glm::quat(1, 0, 0, 0),
                         false));
    AddBarn(items);
    AddExchange(items);
    AddGate(items);
    const glm::vec3 trees[] = {{-7.6f, 0, -1}, {-8.2f, 0, 5}, {-8.5f, 0, 10}, {-9, 0, 18},   {-2.5f, 0, 21},
                               {7.8f, 0, -2},  {8.4f, 0, 3},  {8.8f, 0, 16},  {9.5f, 0, 21}, {2.8f, 0, 23},
                               {-12, 0, 14},   {12, 0, 14},   {-6, 0, 26},    {6, 0, 27},    {0, 0, 30}};
    for (std::size_t i = 0; i < std::size(trees); ++i) {
        AddTree(items, trees[i], static_cast<int>(i));
    }
    // Grass tufts, flowers and pebbles so the lawn is not one flat sheet.
    for (int i = 0; i < 28; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        // At least 5.45 from the middle, just past the beds' outer edge at 3.3 + 1.875 = 5.175.
        const glm::vec3 at(side * (5.45f + 1.6f * Hash(i, 41)), 0.0f, -7.0f + 1.1f * static_cast<float>(i));
        const float v = Hash(i, 43);
        // Since the side also follows from i, pebbles (i % 4 == 0) come only on the left and
        // flowers (1) only on the right, while tufts (2 and 3) come on both.
        if (i % 4 == 0) {
            items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 0.05f, 0),
                                 glm::vec3(0.5f, 0.25f, 0.4f) * (0.7f + v), Rgb(0.66f, 0.68f, 0.7f),
                                 YawRotation(90.0f * v)));
        } else if (i % 4 == 1) {
            items.push_back(Make(MeshKind::Cylinder, at + glm::vec3(0, 0.15f, 0),
                                 glm::vec3(0.05f, 0.3f, 0.05f), Rgb(0.3f, 0.6f, 0.25f)));
            items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 0.34f, 0), glm::vec3(0.18f),
                                 v > 0.5f ? Rgb(1.0f, 0.95f, 0.95f) : Rgb(1.0f, 0.45f, 0.6f)));
        } else {
            // Three blades 120 degrees apart, 0.3, 0.4 and 0.5 tall. The axis is level and at
            // right angles to the blade's direction from the middle, so each one leans outward by
            // 0.25 radians.
            for (int k = 0; k < 3; ++k) {
                const float a = glm::two_pi<float>() * static_cast<float>(k) / 3.0f + v;
                items.push_back(Make(
                    MeshKind::Cone, at + glm::vec3(std::sin(a) * 0.12f, 0.14f, std::cos(a) * 0.12f),
                    glm::vec3(0.14f, 0.3f + 0.1f * static_cast<float>(k), 0.14f), Rgb(0.33f, 0.62f, 0.26f),
                    glm::angleAxis(0.25f, glm::vec3(std::cos(a), 0, -std::sin(a))), false));
            }
        }
    }
    // Fence along the locked plot's front.
    for (int i = 0; i < 7; ++i) {
        // Seven posts from -1.8 to 1.8, at z = -2.05 so that they clear the bed's edge at -1.875.
        items.push_back(Make(MeshKind::Box,
                             LOCKED_PLOT + glm::vec3(-1.8f + 0.6f * static_cast<float>(i), 0.35f, -2.05f),
                             glm::vec3(0.14f, 0.7f, 0.14f), Rgb(0.95f, 0.92f, 0.85f)));
    }
    items.push_back(Make(MeshKind::Box, LOCKED_PLOT + glm::vec3(0, 0.5f, -2.05f),
                         glm::vec3(3.8f, 0.1f, 0.08f), Rgb(0.95f, 0.92f, 0.85f)));

    // The army starts in a line behind the leader.
    for (int i = 60; i >= 0; --i) {
        // Oldest point first, ending on the leader itself. Sixty steps of 0.15 make a trail 9
        // long, enough for the last follower at 6.65 before anyone has moved.
        m_Trail.push_back(m_Leader - glm::vec3(0.0f, 0.0f, 0.15f * static_cast<float>(i)));
    }
}

// A linear congruential generator kept in the object, so equal starting states give equal
// sequences.
float DemoScene::RandomUnit() {
    m_RandomState = m_RandomState * 1664525u + 1013904223u;
    // Dropping the low 8 bits removes the least random ones and leaves 24, which a float holds
    // exactly, so the result can reach 0 but never 1.
    return static_cast<float>(m_RandomState >> 8) / static_cast<float>(1u << 24);
}

// Walks the trail from its newest point towards the oldest, adding up segment lengths until
// distanceBack falls inside one, then interpolates. For 0.95 on segments of 0.15, six segments
// make 0.9 and the point lies a third of the way into the seventh. The trail must not be empty:
// size() - 1 would wrap round.
glm::vec3 DemoScene::TrailPoint(float distanceBack) const {
    float walked = 0.0f;
    for (std::size_t i = m_Trail.size() - 1; i > 0; --i) {
        const float segment = glm::distance(m_Trail[i], m_Trail[i - 1]);
        // The second test skips coinciding points, which would otherwise lead to a division by
        // zero.
        if (walked + segment >= distanceBack && segment > 0.0f) {
            return glm::mix(m_Trail[i], m_Trail[i - 1], (distanceBack - walked) / segment);
        }
        walked += segment;
    }
    // Asked for more than the trail holds, it answers with the oldest point, so followers would
    // gather there.
    return m_Trail.front();
}

void DemoScene::Step(float dt, glm::vec2 joystick) {
    m_Time += dt;
    // True only after the very Step that fired a burst, so it has to be read before the next one.
    m_BurstFired = false;
    if (glm::length(joystick) > 0.0f) {
        // Stick y is forward (+z); x is right (+x).
        const glm::vec3 move(joystick.x, 0.0f, joystick.y);
        // The stick is not normalised, so its tilt sets the speed: half way out gives 2.5 instead
        // of 5.
        m_Leader += move * LEADER_SPEED * dt;
        // The limits hold the leader on the home ground; the gate at x = 12 is out of reach.
        m_Leader = glm::clamp(m_Leader, glm::vec3(-9.0f, 0.0f, -8.0f), glm::vec3(9.0f, 0.0f, 24.0f));
        m_LeaderYaw = glm::degrees(std::atan2(move.x, move.z));
        // Points are recorded by distance, not by time, so standing still or pushing against a
        // limit does not fill the trail with copies.
        if (glm::distance(m_Trail.back(), m_Leader) > 0.05f) {
            m_Trail.push_back(m_Leader);
        }
        // New points lie more than 0.05 apart, so 400 of them span at least about 20, well over
        // the 6.65 the army needs. Lowering this or the recording distance must respect that.
        const std::size_t keep = 400;
        if (m_Trail.size() > keep) {
            m_Trail.erase(m_Trail.begin(),
                          m_Trail.begin() + static_cast<std::ptrdiff_t>(m_Trail.size() - keep));
        }
    }

    m_NextBurst -= dt;
    if (m_NextBurst <= 0.0f) {
        // Adding rather than assigning carries the overshoot into the next period, so the rhythm
        // does not drift: fired at -0.01, the next burst is due in 1.79. One Step fires at most
        // one burst, however large dt is.
        m_NextBurst += 1.8f;
        m_BurstFired = true;
        // Both bursts take their numbers from this one generator, so a change to the sparkles can
        // alter the leaves as well.
        const auto random = [this] { return RandomUnit(); };
        ParticleBurstSettings sparkles;
        sparkles.count = 36;
        // Just above the tip of the exchange's roof, which ends at 3.35.
        sparkles.origin = EXCHANGE + glm::vec3(0.0f, 3.4f, 0.0f);
        sparkles.spreadDegrees = 50.0f;
        sparkles.speedMin = 3.0f;
        sparkles.speedMax = 6.5f;
        sparkles.lifetimeMin = 0.9f;
        sparkles.lifetimeMax = 1.5f;
        sparkles.startColor = glm::vec4(1.0f, 0.9f, 0.35f, 1.0f);
        // The end colour has zero alpha, so particles fade out rather than vanish at once.
        sparkles.endColor = glm::vec4(1.0f, 0.55f, 0.1f, 0.0f);
        sparkles.startSize = 0.45f;
        sparkles.endSize = 0.15f;
        sparkles.groundHeight = 0.1f;
        m_Sparkles.Emit(sparkles, random);

        ParticleBurstSettings leaves;
        leaves.count = 18;
        leaves.origin = GAIN_PLOT + glm::vec3(0.0f, 0.6f, 0.0f);
        leaves.spreadDegrees = 70.0f;
        leaves.speedMin = 1.5f;
        leaves.speedMax = 3.5f;
        leaves.drag = 0.8f;
        leaves.lifetimeMin = 0.6f;
        leaves.lifetimeMax = 1.0f;
        leaves.startColor = glm::vec4(0.55f, 0.95f, 0.35f, 1.0f);
        leaves.endColor = glm::vec4(0.9f, 0.95f, 0.4f, 0.0f);
        leaves.startSize = 0.22f;
        leaves.endSize = 0.08f;
        m_Leaves.Emit(leaves, random);
    }
    m_Sparkles.Step(dt);
    m_Leaves.Step(dt);
}

void DemoScene::BuildFrame(RenderFrame& frame) const {
    frame.camera.position = m_Leader + glm::vec3(0.0f, 17.0f, -12.5f);
    // Pitched down by 53 degrees from a height of 17, the view meets the ground about 12.8 ahead,
    // and the camera stands 12.5 behind the leader, so the leader stays near the middle. Change
    // offset and angle together.
    frame.camera.rotation = glm::angleAxis(glm::radians(53.0f), glm::vec3(1, 0, 0));
    frame.camera.fovYDegrees = 52.0f;
    frame.camera.nearPlane = 0.5f;
    frame.camera.farPlane = 200.0f;
    // Starts from the defaults so that nothing set in an earlier frame lingers.
    frame.light = LightSetup{};
    frame.light.direction = glm::vec3(0.45f, -0.85f, 0.35f);
    frame.light.color = glm::vec3(1.0f, 0.96f, 0.88f);
    frame.light.intensity = 0.72f;
    frame.light.ambientSky = glm::vec3(0.5f, 0.56f, 0.66f);
    frame.light.ambientGround = glm::vec3(0.34f, 0.32f, 0.28f);
    frame.light.shadowStrength = 0.5f;
    frame.fog = FogSetup{28.0f, 70.0f, 0.7f};
    frame.clearTop = glm::vec4(0.36f, 0.63f, 0.94f, 1.0f);
    frame.clearBottom = glm::vec4(0.82f, 0.92f, 1.0f, 1.0f);

    // Replaces last frame's list, moving items included, with a fresh copy of the scenery;
    // everything that moves is appended after it.
    frame.items.assign(m_Static.begin(), m_Static.end());
    std::vector<DrawItem>& items = frame.items;

    // The army: a single file behind the leader, bobbing as it walks.
    for (int i = 0; i < ARMY_SIZE; ++i) {
        const glm::vec3 at = i == 0 ? m_Leader : TrailPoint(FOLLOW_SPACING * static_cast<float>(i));
        // A follower looks at the trail point 0.3 nearer the leader, so it turns where the path
        // turned and not when the leader does. The leader looks along its own yaw.
        const glm::vec3 ahead = i == 0 ? m_Leader + YawRotation(m_LeaderYaw) * glm::vec3(0, 0, 1)
                                       : TrailPoint(FOLLOW_SPACING * static_cast<float>(i) - 0.3f);
        const glm::vec3 facing = ahead - at;
        // When both points coincide there is no direction to take, so the leader's yaw stands in.
        const float yaw =
            glm::length(facing) > 1e-4f ? glm::degrees(std::atan2(facing.x, facing.z)) : m_LeaderYaw;
        const glm::quat rotation = YawRotation(yaw);
        // The absolute value makes hops from 0 to 0.06 that never dip below the ground, and adding
        // i keeps the figures out of step. The clock alone drives it.
        const float bob = std::abs(std::sin(m_Time * 9.0f + static_cast<float>(i))) * 0.06f;
        const glm::vec4 body = i == 0 ? Rgb(0.98f, 0.62f, 0.15f) : Rgb(0.26f, 0.52f, 0.96f);
        items.push_back(Make(MeshKind::Capsule, at + glm::vec3(0, 0.5f + bob, 0), glm::vec3(1.0f, 1.0f, 1.0f),
                             body, rotation));
        items.push_back(Make(MeshKind::Sphere, at + glm::vec3(0, 1.18f + bob, 0), glm::vec3(0.44f),
                             Rgb(1.0f, 0.83f, 0.66f), rotation));
        items.push_back(Make(MeshKind::Cone, at + glm::vec3(0, 1.5f + bob, 0), glm::vec3(0.42f, 0.32f, 0.42f),
                             i == 0 ? Rgb(0.9f, 0.2f, 0.2f) : Rgb(0.2f, 0.32f, 0.7f), rotation));
        // Rotating the offset together with the body keeps this box at the front whichever way the
        // figure faces.
        items.push_back(Make(MeshKind::Box, at + rotation * glm::vec3(0.0f, 0.72f + bob, 0.2f),
                             glm::vec3(0.07f, 0.05f, 0.05f), Rgb(0.15f, 0.15f, 0.2f), rotation));
        // Followers 1 to 5 carry a ball on their backs; the leader and the last two do not.
        if (i > 0 && i < 6) {
            items.push_back(Make(MeshKind::Sphere, at + rotation * glm::vec3(0.0f, 0.72f + bob, -0.28f),
                                 glm::vec3(0.34f), Rgb(0.72f, 0.55f, 0.32f), rotation));
        }
    }

    // Coins waiting on the path, spinning and bobbing.
    for (int i = 0; i < 6; ++i) {
        // The x term comes to -0.6 for even and 0.6 for odd coins, so they zigzag within the
        // path's half width of 1.
        const glm::vec3 at(-0.6f + 0.24f * static_cast<float>(i % 2) * 5.0f, 0.55f,
                           8.0f + 1.1f * static_cast<float>(i));
        const float spin = m_Time * 180.0f + 40.0f * static_cast<float>(i);
        // The right-hand rotation applies first: it stands the coin on its edge, then the yaw
        // spins it about the vertical. In the other order it would turn about its own axis and the
        // spin would not show.
        const glm::quat rotation =
            YawRotation(spin) * glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
        const float bob = std::sin(m_Time * 3.0f + static_cast<float>(i)) * 0.12f;
        items.push_back(Make(MeshKind::Cylinder, at + glm::vec3(0, bob, 0), glm::vec3(0.5f, 0.09f, 0.5f),
                             Rgb(1.0f, 0.8f, 0.2f), rotation));
    }

    // The exchange's ring turns while it converts.
    const glm::quat ringTilt =
        YawRotation(m_Time * 60.0f) * glm::angleAxis(glm::radians(18.0f), glm::vec3(1, 0, 0));
    // Tilted by 18 degrees first and then turned, so the tilt itself travels round, once in 6
    // seconds.
    items.push_back(Make(MeshKind::Torus, EXCHANGE + glm::vec3(0, 4.0f, 0), glm::vec3(1.6f),
                         Rgb(1.0f, 0.78f, 0.2f), ringTilt));
    items.push_back(
        Make(MeshKind::Sphere, EXCHANGE + glm::vec3(0, 4.0f, 0), glm::vec3(0.55f), Rgb(1.0f, 0.85f, 0.3f)));

    // The two calls below append, so the list has to be emptied first.
    frame.particles.clear();
    m_Sparkles.AppendParticles(frame.particles);
    m_Leaves.AppendParticles(frame.particles);
}

void DemoScene::BuildUi(UiDrawData& ui, const RenderFrame& frame, glm::vec2 drawableSize,
                        const JoystickVisual& joystick) const {
    ui.Clear();
    ui.scale = UiScaleForHeight(drawableSize.y);
    // The height is fixed in design pixels but the width follows the window's shape, so things on
    // the right or in the middle are placed from this value.
    const float width = drawableSize.x / ui.scale;
    const glm::vec4 white(1.0f);
    const glm::vec4 ink(0.08f, 0.1f, 0.18f, 0.9f);
    const glm::vec4 panel(0.08f, 0.12f, 0.24f, 0.55f);
    const glm::vec4 rim(1.0f, 1.0f, 1.0f, 0.18f);
    // Pushes one line of text with the shared outline and shadow. The colour applies where the
    // markup names none of its own.
    auto text = [&](std::string_view markup, float size, UiRect rect, HAlign h,
                    glm::vec4 color = glm::vec4(1.0f)) {
        UiTextCmd cmd;
        cmd.runs = ParseRichText(markup, color);
        cmd.fontSize = size;
        cmd.rect = rect;
        cmd.hAlign = h;
        cmd.outline = ink;
        cmd.shadow = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);
        cmd.shadowOffset = glm::vec2(0.0f, 3.0f);
        ui.commands.push_back(std::move(cmd));
    };
    // World positions to design pixels; none when behind the camera.
    auto anchor = [&](glm::vec3 world) -> std::optional<glm::vec2> {
        // Projection gives drawable pixels, and dividing by the scale turns them into the design
        // pixels that UI commands use. Without a result, the callers below leave their widget out.
        const auto screen = frame.camera.WorldToScreen(world, drawableSize);
        if (!screen) {
            return std::nullopt;
        }
        return glm::vec2(*screen) / ui.scale;
    };

    // World-anchored: the barn's health, the army counter, a gain, the locked plot's price, a regrow timer.
    if (const auto at = anchor(BARN + glm::vec3(0.3f, 3.3f, -1.9f))) {
        const UiRect bar{*at + glm::vec2(-62, -10), *at + glm::vec2(70, 10)};
        // Pushed before the bar and 3 larger on each side, so it shows as a border around it.
        ui.commands.push_back(UiRoundedRectCmd{{bar.min - 3.0f, bar.max + 3.0f}, ink, 13.0f});
        ui.commands.push_back(UiFillCmd{bar, 0.6f, FillDirection::LeftToRight,
                                        glm::vec4(0.45f, 0.9f, 0.3f, 1.0f),
                                        glm::vec4(0.25f, 0.1f, 0.12f, 1.0f), 10.0f});
        // A highlight along the filled part only: 132 is the bar's width and 0.6 its fill, so it
        // ends 4 short of the fill's end at 79.2. Both numbers have to follow the bar.
        ui.commands.push_back(UiRoundedRectCmd{
            {bar.min + glm::vec2(4, 2), glm::vec2(bar.min.x + 0.6f * 132.0f - 4, bar.min.y + 7)},
            glm::vec4(1, 1, 1, 0.35f),
            3.0f});
        ui.commands.push_back(UiIconCmd{Icon::Heart, bar.min + glm::vec2(-4, 10), 40.0f});
    }
    if (const auto at = anchor(m_Leader + glm::vec3(0, 2.3f, 0))) {
        const UiRect pill{*at + glm::vec2(-38, -17), *at + glm::vec2(38, 17)};
        ui.commands.push_back(
            UiRoundedRectCmd{pill, glm::vec4(0.2f, 0.45f, 0.95f, 0.95f), 17.0f, white, 2.5f});
        // A fixed text; the 8 does not follow ARMY_SIZE.
        text("8/10", 22.0f, pill, HAlign::Center);
    }
    // The period equals the 1.8 between bursts in Step, so the label repeats at the same rate as
    // the leaves over that plot.
    const float gainPhase = std::fmod(m_Time, 1.8f) / 1.8f;
    if (const auto at = anchor(GAIN_PLOT + glm::vec3(0, 1.0f, 0))) {
        // Squaring keeps the label clear early and fades it late: half way through, alpha is still
        // 0.75.
        const float alpha = 1.0f - gainPhase * gainPhase;
        const glm::vec2 p = *at + glm::vec2(0.0f, -50.0f * gainPhase);
        ui.commands.push_back(
            UiIconCmd{Icon::Material, p + glm::vec2(-30, 0), 34.0f, glm::vec4(1, 1, 1, alpha)});
        // Built by hand because the text helper's outline and shadow have fixed alpha and would
        // stay behind as the label fades.
        UiTextCmd gain;
        gain.runs = ParseRichText("+12", glm::vec4(0.6f, 1.0f, 0.4f, alpha));
        gain.fontSize = 30.0f;
        gain.rect = UiRect{p + glm::vec2(-10, -20), p + glm::vec2(70, 20)};
        gain.hAlign = HAlign::Left;
        gain.outline = glm::vec4(0.05f, 0.2f, 0.05f, alpha);
        ui.commands.push_back(std::move(gain));
    }
    if (const auto at = anchor(LOCKED_PLOT + glm::vec3(0, 0.2f, 0))) {
        const UiRect card{*at + glm::vec2(-62, -28), *at + glm::vec2(62, 28)};
        ui.commands.push_back(UiRoundedRectCmd{card, glm::vec4(0.1f, 0.12f, 0.2f, 0.7f), 16.0f, rim, 2.0f});
        ui.commands.push_back(UiIconCmd{Icon::Lock, card.min + glm::vec2(24, 27), 34.0f});
        ui.commands.push_back(UiIconCmd{Icon::Coin, card.min + glm::vec2(58, 28), 28.0f});
        text("250", 26.0f, UiRect{card.min + glm::vec2(74, 0), card.max - glm::vec2(8, 0)}, HAlign::Center);
    }
    if (const auto at = anchor(REGROW_PLOT + glm::vec3(0, 1.4f, 0))) {
        // Runs to 1.2 rather than 1, so a cycle takes 4.8 seconds: 4 to fill the ring, then 0.8
        // with the check mark showing.
        const float fill = std::fmod(m_Time * 0.25f, 1.2f);
        ui.commands.push_back(UiCircleCmd{*at, 27.0f, ink});
        ui.commands.push_back(UiFillCmd{UiRect{*at - 23.0f, *at + 23.0f}, fill, FillDirection::Radial,
                                        glm::vec4(1.0f, 0.85f, 0.3f, 1.0f), glm::vec4(1, 1, 1, 0.15f)});
        if (fill >= 1.0f) {
            ui.commands.push_back(UiIconCmd{Icon::Check, *at, 34.0f});
        }
    }
    // The gate is off screen: an arrow at the border points at it.
    if (const auto at = anchor(GATE + glm::vec3(0, 1.0f, 0))) {
        const float border = 44.0f;
        const glm::vec2 design(width, UI_DESIGN_HEIGHT);
        const bool outside =
            at->x < border || at->x > design.x - border || at->y < border || at->y > design.y - border;
        if (outside) {
            // Pulled back to 44 inside the nearest edge, so the whole badge, of radius 27, stays
            // on screen.
            const glm::vec2 clamped = glm::clamp(*at, glm::vec2(border), design - border);
            const glm::vec2 toward = *at - clamped;
            // Screen y grows downward, hence the minus: 0 degrees is straight up and 90 is right.
            // A gate past the right edge only gives (d, 0) and so 90. The offset cannot be zero
            // here, because the point lay outside the border.
            const float angle = glm::degrees(std::atan2(toward.x, -toward.y));
            ui.commands.push_back(
                UiCircleCmd{clamped, 27.0f, glm::vec4(0.9f, 0.2f, 0.2f, 0.9f), white, 3.0f});
            ui.commands.push_back(UiIconCmd{Icon::Arrow, clamped, 30.0f, white, angle});
        }
    }

    // The HUD: coins, material, settings, the next battle.
    const UiRect coins{{16, 22}, {176, 74}};
    // A corner radius of 26 is half the panel's height of 52, which makes its ends round.
    ui.commands.push_back(UiRoundedRectCmd{coins, panel, 26.0f, rim, 2.0f});
    ui.commands.push_back(UiIconCmd{Icon::Coin, coins.min + glm::vec2(27, 26), 46.0f});
    text("1250", 30.0f, UiRect{coins.min + glm::vec2(56, 0), coins.max - glm::vec2(12, 0)}, HAlign::Center);
    const UiRect material{{188, 22}, {318, 74}};
    ui.commands.push_back(UiRoundedRectCmd{material, panel, 26.0f, rim, 2.0f});
    ui.commands.push_back(UiIconCmd{Icon::Material, material.min + glm::vec2(27, 26), 44.0f});
    text("36", 30.0f, UiRect{material.min + glm::vec2(56, 0), material.max - glm::vec2(12, 0)},
         HAlign::Center);
    const glm::vec2 gear(width - 46.0f, 48.0f);
    ui.commands.push_back(UiCircleCmd{gear, 27.0f, panel, rim, 2.0f});
    ui.commands.push_back(UiIconCmd{Icon::Gear, gear, 38.0f, white, m_Time * 20.0f});

    const UiRect banner{{width * 0.5f - 150.0f, 92.0f}, {width * 0.5f + 150.0f, 140.0f}};
    ui.commands.push_back(UiRoundedRectCmd{banner, glm::vec4(0.35f, 0.12f, 0.1f, 0.6f), 24.0f,
                                           glm::vec4(1.0f, 0.82f, 0.25f, 0.6f), 2.0f});
    ui.commands.push_back(UiIconCmd{Icon::Sword, banner.min + glm::vec2(30, 24), 34.0f});
    text("Go to <color=#FFD23F>Battle 4</color>!", 26.0f,
         UiRect{banner.min + glm::vec2(44, 0), banner.max - glm::vec2(8, 0)}, HAlign::Center);

    if (joystick.visible) {
        AppendJoystickUi(joystick, ui);
    } else {
        // Swings alpha between 0.3 and 1, so the hint pulses without ever disappearing.
        const float pulse = 0.65f + 0.35f * std::sin(m_Time * 3.0f);
        text("Drag to move", 24.0f, UiRect{{0, 860}, {width, 900}}, HAlign::Center,
             glm::vec4(1, 1, 1, pulse));
    }
}

} // namespace tw
