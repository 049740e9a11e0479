#include "platform/physics/CharacterMover.h"

#include "platform/core/Engine.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace tw {
namespace {

constexpr int MAX_SLIDES = 4;
constexpr float MIN_MOVE = 1e-5f;
const glm::vec3 UP(0.0f, 1.0f, 0.0f);

enum class Pass { Up, Side, Down };

} // namespace

void CharacterMover::Reflect(TypeBuilder<CharacterMover>& t) {
    t.Field("m_Center", &Collider::m_Center);
    t.Field("m_Radius", &CharacterMover::m_Radius).Range(0.0, 1e6);
    t.Field("m_Height", &CharacterMover::m_Height).Range(0.0, 1e6);
    t.Field("m_StepOffset", &CharacterMover::m_StepOffset).Range(0.0, 1e6);
    t.Field("m_SkinWidth", &CharacterMover::m_SkinWidth).Range(0.0, 1e6);
    t.Field("m_SlopeLimit", &CharacterMover::m_SlopeLimit).Range(0.0, 90.0);
}

void CharacterMover::SetRadius(float radius) {
    m_Radius = radius;
    SizeChanged();
}

void CharacterMover::SetHeight(float height) {
    m_Height = height;
    SizeChanged();
}

Collider::ScaledShape CharacterMover::Scaled(const glm::vec3& lossyScale) const {
    ScaledShape s;
    ScaleCapsule(m_Radius, m_Height, lossyScale, s.radius, s.halfHeight);
    s.upright = true;
    return s;
}

void CharacterMover::Move(glm::vec3 displacement) {
    m_Hits = 0;
    const float dt = GetEngine().GetTime().DeltaTime();
    PhysicsWorld* world = m_World;
    if (world == nullptr || !IsInWorld()) {
        GetTransform().Translate(displacement);
        m_Grounded = false;
        m_Velocity = dt > 0.0f ? displacement / dt : glm::vec3(0.0f);
        return;
    }
    world->RefreshMover(*this);
    const glm::vec3 start = WorldVolume().center;
    const float skin = std::max(m_SkinWidth, 0.001f);
    const float minWalkableY = std::cos(glm::radians(std::clamp(m_SlopeLimit, 0.0f, 90.0f))) - 1e-4f;
    const bool wasGrounded = m_Grounded;

    struct Slid {
        glm::vec3 pos;
        bool blocked = false; // a side move ran into something too steep to walk up
        bool landed = false;  // a downward move stopped on walkable ground
    };
    // Moves as far as the way is free, then along what it hit, a few times over.
    auto slide = [&](glm::vec3 pos, glm::vec3 motion, Pass pass) {
        Slid out{pos};
        glm::vec3 remaining = motion;
        glm::vec3 firstNormal(0.0f);
        bool onPlane = false;
        for (int i = 0; i < MAX_SLIDES; ++i) {
            const float length = glm::length(remaining);
            if (length < MIN_MOVE) {
                break;
            }
            const glm::vec3 dir = remaining / length;
            PhysicsWorld::SweepHit hit;
            if (!world->Sweep(*this, out.pos, out.pos + dir * (length + skin), hit)) {
                out.pos += remaining;
                break;
            }
            glm::vec3 n = hit.normal;
            if (glm::dot(n, dir) > 0.0f) {
                n = -n;
            }
            // Stop a skin width short of the surface, measured along its normal.
            const float approach = std::max(-glm::dot(n, dir), 0.05f);
            const float travel = std::max(0.0f, hit.fraction * (length + skin) - skin / approach);
            out.pos += dir * travel;
            if (travel <= 0.0f && -glm::dot(n, dir) < 0.05f) {
                // Grazing a surface it already touches (walking along a wall): the cast keeps reporting the
                // contact at once, so step back off it by half a skin before sliding along it.
                out.pos += n * (0.5f * skin);
            }
            const bool walkable = n.y >= minWalkableY;
            if (pass == Pass::Down && walkable) {
                m_Hits |= static_cast<std::uint8_t>(Hit::Below);
                out.landed = true;
                break;
            }
            if (pass == Pass::Up) {
                m_Hits |= static_cast<std::uint8_t>(Hit::Above);
            } else if (pass == Pass::Side && !walkable) {
                m_Hits |= static_cast<std::uint8_t>(Hit::Sides);
                out.blocked = true;
                // Too steep to climb: treat it as a wall so the slide stays level.
                const glm::vec3 flat(n.x, 0.0f, n.z);
                if (glm::length(flat) > 1e-4f) {
                    n = glm::normalize(flat);
                }
            }
            glm::vec3 rest = dir * (length - travel);
            rest -= n * glm::dot(rest, n);
            if (onPlane && glm::dot(rest, firstNormal) < 0.0f) {
                // Caught between two surfaces: only the crease between them is free.
                const glm::vec3 crease = glm::cross(firstNormal, n);
                const float creaseLength = glm::length(crease);
                rest = creaseLength > 1e-4f ? crease / creaseLength * glm::dot(rest, crease / creaseLength)
                                            : glm::vec3(0.0f);
            }
            firstNormal = n;
            onPlane = true;
            if (glm::dot(rest, motion) <= 0.0f) {
                break;
            }
            remaining = rest;
        }
        return out;
    };
    // Falls by fall, or lands within fall + snap (snap keeps a walking mover on slopes and down steps).
    auto descend = [&](glm::vec3 pos, float fall, float snap, bool& grounded) {
        grounded = false;
        const float probe = fall + snap;
        if (probe < MIN_MOVE) {
            return pos;
        }
        PhysicsWorld::SweepHit hit;
        if (!world->Sweep(*this, pos, pos - UP * (probe + skin), hit)) {
            return pos - UP * fall;
        }
        // Negative when closer than the skin width (after sliding over an edge): it lifts back to it.
        const float travel = hit.fraction * (probe + skin) - skin;
        const glm::vec3 n = hit.normal.y < 0.0f ? -hit.normal : hit.normal;
        if (n.y >= minWalkableY) {
            m_Hits |= static_cast<std::uint8_t>(Hit::Below);
            grounded = true;
            return pos - UP * travel;
        }
        // Too steep to stand on: down to it, then slide down along it for the rest of the fall.
        const float drop = std::clamp(travel, 0.0f, fall);
        glm::vec3 p = pos - UP * drop;
        if (fall - drop > MIN_MOVE) {
            const Slid s = slide(p, -UP * (fall - drop), Pass::Down);
            p = s.pos;
            grounded = s.landed;
        }
        return p;
    };

    glm::vec3 pos = start;
    const glm::vec3 horizontal(displacement.x, 0.0f, displacement.z);
    const float vertical = displacement.y;
    const float fall = std::max(0.0f, -vertical);
    const float snap = wasGrounded && vertical <= 0.0f ? std::max(m_StepOffset, skin) : skin;
    {
        // Everything any sweep of this move can reach: across (also up or down a slope), up to the step
        // offset, down to the snap.
        const Volume& v = WorldVolume();
        const float across = glm::length(horizontal);
        const float reach = across + v.radius + 2.0f * skin;
        const glm::vec3 lo(start.x - reach,
                           start.y - v.halfHeight - v.radius - across - fall - snap - 2.0f * skin,
                           start.z - reach);
        const glm::vec3 hi(start.x + reach,
                           start.y + v.halfHeight + v.radius + across + std::max(vertical, 0.0f) +
                               m_StepOffset + 2.0f * skin,
                           start.z + reach);
        world->GatherMoveCandidates(*this, lo, hi);
    }
    if (vertical > 0.0f) {
        pos = slide(pos, UP * vertical, Pass::Up).pos;
    }
    bool grounded = false;
    glm::vec3 end = pos;
    if (glm::length(horizontal) > MIN_MOVE) {
        const std::uint8_t hitsBefore = m_Hits;
        const Slid side = slide(pos, horizontal, Pass::Side);
        end = descend(side.pos, fall, snap, grounded);
        if (side.blocked && m_StepOffset > 0.0f && wasGrounded && vertical <= 0.0f) {
            // Try stepping over it: up by the step offset, across, and down onto walkable ground.
            const std::uint8_t hitsFlat = m_Hits;
            m_Hits = hitsBefore;
            const Slid lift = slide(pos, UP * m_StepOffset, Pass::Up);
            const float raised = lift.pos.y - pos.y;
            bool steppedOn = false;
            glm::vec3 stepped = end;
            if (raised > MIN_MOVE) {
                const Slid across = slide(lift.pos, horizontal, Pass::Side);
                stepped = descend(across.pos, fall + raised, snap, steppedOn);
            }
            auto progress = [&](glm::vec3 p) {
                const glm::vec3 d = p - pos;
                return glm::dot(glm::vec3(d.x, 0.0f, d.z), horizontal);
            };
            if (steppedOn && progress(stepped) > progress(end) + 1e-4f) {
                end = stepped;
                grounded = true;
            } else {
                m_Hits = hitsFlat;
            }
        }
    } else {
        end = descend(pos, fall, snap, grounded);
    }
    m_Grounded = grounded;
    world->AfterMove(*this, end);
    m_Velocity = dt > 0.0f ? (end - start) / dt : glm::vec3(0.0f);
}

} // namespace tw
