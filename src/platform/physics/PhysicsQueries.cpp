/*
 * Answers spatial questions about the registered colliders: what a sphere touches, what a ray
 * meets first, and how far a mover's capsule can travel. Sphere and ray queries flush pending body
 * changes, let the broad phase trees propose leaves, and then decide on the exact collider
 * volumes. Moves work through shared state: GatherMoveCandidates fills m_MoveCandidates, and Sweep
 * casts against that list alone, so the gathered box has to cover all that the following sweeps
 * can reach. RefreshMover and AfterMove keep the mover's volume and its Bullet placement in line
 * with its transform around those sweeps.
 */
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw {

// Serves two roles: GatherMoveCandidates uses Accepts as its filter, and Sweep passes one instance
// through its casts to keep the nearest hit. Sweep calls objectQuerySingle directly, which does
// not ask needsCollision, so the filtering has to be done while gathering.
struct PhysicsWorld::SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsWorld& w, const CharacterMover& m)
        : world(w), self(m), selfObject(&m.GetGameObject()), layer(m.m_State->layer) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    bool Accepts(const btCollisionObject* o) const {
        if (const Collider* c = ColliderOf(o)) {
            // Triggers never stop a mover, whatever their layer.
            if (c == &self || c->m_State->trigger) {
                return false;
            }
            // A collider counts as part of its owner's object, or of its own object when it has no
            // owner. Colliders on children that report to this mover therefore do not block it.
            const GameObject* group = c->m_Owner != nullptr ? c->m_Owner : &c->GetGameObject();
            return group != selfObject && world.LayersCollide(layer, c->m_State->layer);
        }
        // A body is judged as a whole by its own object's layer; the layers of its parts play no
        // role here.
        if (const Rigidbody* b = BodyOf(o)) {
            return &b->GetGameObject() != selfObject && world.LayersCollide(layer, b->m_State->layer);
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Narrowing the fraction carries over to the next cast made with this callback, so a later
        // object has to be nearer to replace the hit.
        m_closestHitFraction = r.m_hitFraction;
        hitObject = r.m_hitCollisionObject;
        // Bullet may report the normal in the hit object's space; the object's rotation then turns
        // it into a world normal.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : hitObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        // For a compound shape Bullet puts the child's index into m_triangleIndex. Sweep hands it
        // to ContactCollider to name the part that was hit; -1 means there is no child.
        childIndex = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }

    const PhysicsWorld& world;
    const CharacterMover& self;
    const GameObject* selfObject;
    int layer;
    const btCollisionObject* hitObject = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    int childIndex = -1;
};

bool PhysicsWorld::Accepts(const Collider& c, std::uint32_t layerMask, bool includeTriggers) const {
    const ColliderState& s = *c.m_State;
    if (!s.placed || (s.trigger && !includeTriggers)) {
        return false;
    }
    // The range test has to come before the shift, which is undefined for 32 and above. Layer 3
    // with mask 8 passes, as 8 >> 3 is 1. A layer outside 0 to 31 matches no mask here, whereas
    // LayersCollide lets it collide with everything.
    return s.layer >= 0 && s.layer < 32 && ((layerMask >> static_cast<unsigned>(s.layer)) & 1u) != 0;
}

int PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, std::uint32_t layerMask,
                                std::vector<Collider*>& out, bool includeTriggers) {
    out.clear();
    // Bodies with pending changes are brought up to date first, or the trees would answer for
    // their old state.
    FlushDirtyBodies();
    // A negative radius counts as zero, which leaves a query for a single point.
    const Volume sphere = Volume::Sphere(centre, std::max(radius, 0.0f));
    const glm::vec3 extent(std::max(radius, 0.0f));
    const btDbvtVolume box = btDbvtVolume::FromMM(ToBt(centre - extent), ToBt(centre + extent));
    // The mask only lets whole trees be passed over; Accepts still checks each collider's layer.
    // The box is coarse too, since its corners lie outside the sphere, hence the test of the exact
    // volume.
    ForEachLeaf(box, layerMask, [&](const btDbvtProxy* proxy) {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (Collider* c = ColliderOf(o)) {
            if (Accepts(*c, layerMask, includeTriggers) && Overlaps(sphere, c->m_State->volume)) {
                out.push_back(c);
            }
        } else if (const Rigidbody* body = BodyOf(o)) {
            // A body has one leaf for all its parts, so each part is tested with its own layer and
            // volume.
            for (Collider* part : body->m_Colliders) {
                if (Accepts(*part, layerMask, includeTriggers) && Overlaps(sphere, part->m_State->volume)) {
                    out.push_back(part);
                }
            }
        }
    });
    // Leaves come in an order that depends on the shape of the trees; sorting by handle gives
    // callers the same order regardless.
    std::sort(out.begin(), out.end(),
              [](const Collider* x, const Collider* y) { return x->HandleIndex() < y->HandleIndex(); });
    return static_cast<int>(out.size());
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask,
                           RaycastHit& hit, bool includeTriggers) {
    FlushDirtyBodies();
    const float length = glm::length(direction);
    // A direction this short cannot be normalised reliably. On this and every other false return
    // hit is left untouched.
    if (length < 1e-9f || maxDistance <= 0.0f) {
        return false;
    }
    // The broad phase finds the colliders whose bounds the ray crosses; our volumes give the exact hit.
    struct Ray final : btBroadphaseRayCallback {
        Ray(const PhysicsWorld& w, glm::vec3 o, glm::vec3 d, float maxDistance, std::uint32_t m, bool t)
            : world(w), origin(o), dir(d), best(maxDistance), mask(m), triggers(t) {
            // Bullet's broad phase ray test reads the inverse direction, the signs and
            // m_lambda_max from the callback and does not work them out itself, so they must be
            // set before rayTest. An axis the ray does not move along gets a huge inverse in place
            // of a division by zero.
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0.0f ? 1u : 0u;
            }
            m_lambda_max = maxDistance;
        }
        void Consider(Collider& c) {
            float t = 0.0f;
            glm::vec3 n(0.0f);
            // Passing best as the reach lets IntersectRay drop whatever lies beyond the nearest
            // hit so far.
            if (!world.Accepts(c, mask, triggers) ||
                !IntersectRay(origin, dir, best, c.m_State->volume, t, n)) {
                return;
            }
            // At equal distance the lower handle wins, so the result does not depend on the order
            // in which leaves are visited. The null test lets a first hit at exactly maxDistance
            // count.
            if (collider == nullptr || t < best || (t == best && c.HandleIndex() < collider->HandleIndex())) {
                best = t;
                normal = n;
                collider = &c;
            }
        }
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (Collider* c = ColliderOf(o)) {
                Consider(*c);
            } else if (const Rigidbody* body = BodyOf(o)) {
                for (Collider* part : body->m_Colliders) {
                    Consider(*part);
                }
            }
            return true;
        }
        const PhysicsWorld& world;
        glm::vec3 origin;
        glm::vec3 dir;
        float best;
        std::uint32_t mask;
        bool triggers;
        Collider* collider = nullptr;
        glm::vec3 normal{0.0f};
    };
    // With a unit direction, distances along the ray are world units: direction (0, -2, 0) from y
    // = 5 onto a top at y = 1 gives a distance of 4, not 2.
    const glm::vec3 dir = direction / length;
    Ray ray(*this, origin, dir, maxDistance, layerMask, includeTriggers);
    m_Bullet->broadphase.rayTest(ToBt(origin), ToBt(origin + dir * maxDistance), ray);
    if ((layerMask & m_TreeLayers[1]) != 0 && m_Bullet->apart.m_root != nullptr) {
        // Has to run before the root's volume is read below, because settling moves stale leaves
        // down the tree again and changes its shape.
        SettleApart();
        // Bullet's ray test walks its own two trees only.
        const glm::vec3 end = origin + dir * maxDistance;
        // An infinite maxDistance makes end infinite, or NaN on an axis where dir is 0, and no box
        // can be built from that. The root's volume then stands in and lets every leaf of this
        // tree be considered.
        btDbvtVolume box = m_Bullet->apart.m_root->volume;
        if (std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z)) {
            box = btDbvtVolume::FromMM(ToBt(glm::min(origin, end)), ToBt(glm::max(origin, end)));
        }
        // The same Ray object carries on, so best and the tie rule hold across all the trees.
        auto consider = [&](const btDbvtProxy* proxy) { ray.process(proxy); };
        ForEachLeafUnder(m_Bullet->apart.m_root, box, consider);
    }
    if (ray.collider == nullptr) {
        return false;
    }
    hit.collider = ray.collider;
    hit.distance = ray.best;
    hit.point = origin + dir * ray.best;
    hit.normal = ray.normal;
    return true;
}

void PhysicsWorld::RefreshMover(CharacterMover& mover) {
    // The object may have been moved or resized since the mover was last placed; a result other
    // than 0 says so, and only then is Bullet's side brought up to date.
    if (mover.m_State->placed && UpdateVolume(mover) != 0) {
        PlaceStandalone(mover, false);
    }
}

// The list keeps plain pointers and lives until the next gather, so sweeps must use it before any
// of these objects is removed.
void PhysicsWorld::GatherMoveCandidates(const CharacterMover& mover, glm::vec3 min, glm::vec3 max) {
    m_MoveCandidates.clear();
    const SweepCallback filter(*this, mover);
    const std::uint32_t meets = CollisionMask(filter.layer);
    ForEachLeaf(btDbvtVolume::FromMM(ToBt(min), ToBt(max)), meets, [&](const btDbvtProxy* proxy) {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The bit test on the leaf's layers is cheap and sorts out most mismatches before Accepts
        // looks at the collider or body itself.
        if ((LayersOf(*proxy) & meets) != 0 && filter.Accepts(o)) {
            m_MoveCandidates.push_back(o);
        }
    });
    // Of two surfaces met at the same distance the first one cast against wins: in the order of our own
    // handles, not of the broad phase's trees.
    std::sort(
        m_MoveCandidates.begin(), m_MoveCandidates.end(),
        [](const btCollisionObject* x, const btCollisionObject* y) { return StableId(x) < StableId(y); });
}

// Takes the nearer of two kinds of hit: flat box tops worked out by hand and Bullet casts for the
// rest. hit.fraction is the share of the way from from to to, and hit stays untouched when nothing
// is met.
bool PhysicsWorld::Sweep(const CharacterMover& mover, glm::vec3 from, glm::vec3 to, SweepHit& hit) {
    const ColliderState& s = *mover.m_State;
    const auto* shape = static_cast<const btConvexShape*>(s.shape.get());
    // The volume the capsule sweeps through, a little grown: a capsule for a vertical sweep, else a box
    // around it. Candidates outside it cannot be hit and need no cast.
    constexpr float GROWTH = 0.01f;
    const float radius = s.volume.radius + GROWTH;
    const float halfHeight = s.volume.halfHeight;
    const glm::vec3 d = to - from;
    const glm::vec3 across(d.x, 0.0f, d.z);
    const float acrossLength = glm::length(across);
    Volume swept;
    if (acrossLength < 1e-6f) {
        // halfHeight reaches to the centres of the end spheres, not to the tips. Falling from y =
        // 2 to 1.5 with a halfHeight of 0.5 gives a segment from 1.0 to 2.5, and the radius rounds
        // it off.
        const float low = std::min(from.y, to.y) - halfHeight;
        const float high = std::max(from.y, to.y) + halfHeight;
        swept = Volume::Capsule({from.x, low, from.z}, {from.x, high, from.z}, radius);
    } else {
        // Moving 0.4 across on the level with radius 0.3 (0.31 grown) and halfHeight 0.5 gives
        // half extents of 0.51 along the path, 0.81 up and 0.31 sideways.
        swept = Volume::Box((from + to) * 0.5f, {acrossLength * 0.5f + radius,
                                                 halfHeight + std::abs(d.y) * 0.5f + radius, radius});
        // The box turns only about the vertical; a climb or drop is covered by its greater height.
        // acrossLength is at least 1e-6 in this branch, so the division is defined.
        swept.axes[0] = across / acrossLength;
        swept.axes[1] = glm::vec3(0.0f, 1.0f, 0.0f);
        swept.axes[2] = glm::cross(swept.axes[0], swept.axes[1]);
    }
    const btTransform start(btMatrix3x3::getIdentity(), ToBt(from));
    const btTransform end(btMatrix3x3::getIdentity(), ToBt(to));
    SweepCallback sweep(*this, mover);
    // Falling straight down onto the flat top of an upright box, with the lower sphere's centre over the
    // top face, the capsule first touches it right below that centre: the contact is exact without a cast.
    // That is the ground probe of nearly every move, and Bullet's cast for it costs some microseconds.
    const bool down = acrossLength < 1e-6f && d.y < 0.0f;
    const glm::vec3 lowest = from - glm::vec3(0.0f, halfHeight + s.volume.radius, 0.0f);
    glm::vec3 sweptMin;
    glm::vec3 sweptMax;
    Bounds(swept, sweptMin, sweptMax);
    Collider* flatHit = nullptr;
    float flatFraction = 1.0f;
    for (btCollisionObject* o : m_MoveCandidates) {
        // The broad phase bounds first: the ground under a walking character is no candidate for a sweep
        // across.
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (sweptMin.x > proxy->m_aabbMax.x() || sweptMax.x < proxy->m_aabbMin.x() ||
            sweptMin.y > proxy->m_aabbMax.y() || sweptMax.y < proxy->m_aabbMin.y() ||
            sweptMin.z > proxy->m_aabbMax.z() || sweptMax.z < proxy->m_aabbMin.z()) {
            continue;
        }
        bool near = false;
        if (Collider* c = ColliderOf(o)) {
            const Volume& v = c->m_State->volume;
            near = Overlaps(swept, v);
            if (near && down && v.kind == ShapeKind::Box) {
                for (int up = 0; up < 3; ++up) {
                    // Looks for the box axis that is vertical to within about a quarter of a
                    // degree. The sign does not matter, as a box turned upside down has the same
                    // flat top.
                    if (std::abs(v.axes[up].y) < 0.99999f) {
                        continue;
                    }
                    const int a = (up + 1) % 3;
                    const int b = (up + 2) % 3;
                    const glm::vec3 rel = lowest - v.center;
                    const float top = v.center.y + v.halfExtents[up];
                    // Past the rim of the face, or starting below its top, the shortcut does not
                    // hold: near stays true and the cast decides.
                    if (std::abs(glm::dot(rel, v.axes[a])) <= v.halfExtents[a] &&
                        std::abs(glm::dot(rel, v.axes[b])) <= v.halfExtents[b] && lowest.y >= top) {
                        // With lowest.y at 1.2, the top at 1.0 and d.y at -0.5 the fraction is 0.2
                        // / 0.5 = 0.4. A top beyond the end of the sweep gives more than 1 and is
                        // not taken, since flatFraction starts at 1.
                        const float fraction = (lowest.y - top) / -d.y;
                        if (fraction < flatFraction) {
                            flatFraction = fraction;
                            flatHit = c;
                        }
                        near = false; // done without a cast
                    }
                    break;
                }
            }
        } else if (const Rigidbody* body = BodyOf(o)) {
            // One part touching the swept volume is enough: the cast runs once, against the body's
            // whole shape.
            for (const Collider* part : body->m_Colliders) {
                near = near || Overlaps(swept, part->m_State->volume);
            }
        }
        if (near) {
            btCollisionWorld::objectQuerySingle(shape, start, end, o, o->getCollisionShape(),
                                                o->getWorldTransform(), sweep, 0.0f);
        }
    }
    // On equal fractions the flat top wins over the cast's hit.
    if (flatHit != nullptr && (sweep.hitObject == nullptr || flatFraction <= sweep.m_closestHitFraction)) {
        hit.fraction = flatFraction;
        hit.normal = glm::vec3(0.0f, 1.0f, 0.0f);
        hit.point = glm::vec3(lowest.x, lowest.y + d.y * flatFraction, lowest.z);
        hit.collider = flatHit;
        return true;
    }
    if (sweep.hitObject == nullptr) {
        return false;
    }
    hit.fraction = sweep.m_closestHitFraction;
    const glm::vec3 n = ToGlm(sweep.normal);
    // A normal of almost no length cannot be normalised without risking NaN, so straight up is
    // used instead.
    hit.normal = glm::length(n) > 1e-9f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    hit.point = ToGlm(sweep.point);
    hit.collider = ContactCollider(sweep.hitObject, sweep.childIndex);
    return true;
}

void PhysicsWorld::AfterMove(CharacterMover& mover, glm::vec3 capsuleCentre) {
    ColliderState& s = *mover.m_State;
    Transform& t = mover.GetTransform();
    // Shifts the object by as much as the capsule's centre moved, which keeps any offset between
    // the two. This needs s.volume to still match the transform from before the move.
    t.SetPosition(t.Position() + (capsuleCentre - s.volume.center));
    if (UpdateVolume(mover) != 0) {
        PlaceStandalone(mover, false);
    }
}

} // namespace tw
