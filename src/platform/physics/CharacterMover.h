#pragma once

#include "platform/physics/Collider.h"

#include <cstdint>

namespace tw {

// The kinematic mover of characters and enemies: an upright capsule that moves its object by a
// displacement, colliding with and sliding along solid colliders (never triggers), climbing steps up to
// m_StepOffset and walkable slopes up to m_SlopeLimit degrees. It keeps m_SkinWidth of air between itself
// and what it touches.
//
// The capsule is also a solid collider of its object: it enters triggers (its object and the trigger's are
// told), it blocks other movers and dynamic bodies land on it. It does not push bodies. Other colliders on
// its object or below it report to its object too (see Collider::ReportingOwner).
//
// A move gathers the solid colliders within its reach with one broad phase query; each of its sweeps (up to
// four slides across, a step up, the fall or snap down) then runs Bullet's convex cast of the capsule
// (btCollisionWorld::objectQuerySingle, the per-object half of convexSweepTest) against those the sweep's
// volume touches. Falling straight onto the flat top of an upright box, the ground probe of nearly every
// move, is exact without a cast.
class CharacterMover final : public Collider {
public:
    float m_Radius = 0.5f;
    float m_Height = 2.0f; // end to end
    float m_StepOffset = 0.3f;
    float m_SkinWidth = 0.04f;
    float m_SlopeLimit = 45.0f; // degrees

    enum class Hit : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

    static void Reflect(TypeBuilder<CharacterMover>& t);

    ShapeKind Kind() const override { return ShapeKind::Capsule; }
    bool IsMover() const override { return true; }

    // Moves by the displacement (world units) with collisions. Without a PhysicsWorld it just moves.
    void Move(glm::vec3 displacement);
    // The last Move ended standing on a walkable surface.
    bool IsGrounded() const { return m_Grounded; }
    // What the last Move touched: a combination of Hit bits.
    std::uint8_t LastHits() const { return m_Hits; }
    bool LastHit(Hit h) const { return (m_Hits & static_cast<std::uint8_t>(h)) != 0; }
    // The displacement the last Move achieved, per second of the step it ran in.
    glm::vec3 Velocity() const { return m_Velocity; }
    void SetRadius(float radius);
    void SetHeight(float height);

protected:
    ScaledShape Scaled(const glm::vec3& lossyScale) const override;

private:
    bool m_Grounded = false;
    std::uint8_t m_Hits = 0;
    glm::vec3 m_Velocity{0.0f};
};

} // namespace tw
