#pragma once

// The Bullet objects of a PhysicsWorld and the helpers its sources share; for the physics world's own
// sources.

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <cstdint>

namespace tw {

// Points this close (or closer) count as touching; Bullet keeps points a little apart in its manifolds.
constexpr float CONTACT_DISTANCE = 0.005f;
constexpr float MIN_SIZE = 1e-4f;
// A broad phase leaf reaches beyond its bounds by the world's leaf margin, or by this share of its size.
constexpr float LEAF_SHARE = 0.25f;
// A moving leaf also reaches ahead along its last step's travel, by this many steps, at most this far.
constexpr float LEAD_STEPS = 16.0f;
constexpr float LEAD_REACH = 3.0f;
// What UpdateVolume saw change.
constexpr int MOVED = 1;
constexpr int RESIZED = 2;

// Triggers get no narrow phase from Bullet: their overlaps are tested on our own volumes.
//
// Bullet solves contacts in the order of this list of manifolds, and it holds a manifold for every pair
// its broad phase holds, touching or not; both follow the broad phase's history (when a leaf was fattened,
// moved between its trees or tidied away). So after each narrow phase the manifolds that hold points are
// put first, in an order of our own (by the two objects' handles), and only those are shown: what bodies do
// is then the same whatever the broad phase trees look like.
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->hasContactResponse() || !b->hasContactResponse()) {
            return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    int getNumManifolds() const override { return m_Touching >= 0 ? m_Touching : m_manifoldsPtr.size(); }
    void releaseManifold(btPersistentManifold* manifold) override;

private:
    void Arrange();
    int m_Touching = -1; // how many manifolds are shown, or -1 for all of them
};

// Bullet's world, with its islands joined by the touching manifolds in the dispatcher's order (Bullet's own
// joins by every broad phase pair, in the pair cache's order), and the broad phase bounds of bodies kept by
// the physics world: Bullet's own update would move a leaf into the broad phase's tree of moving leaves and
// back to the resting ones two steps after it stops, a tree query and an allocation each time.
struct PhysicsWorld::DynamicsWorld final : btDiscreteDynamicsWorld {
    DynamicsWorld(PhysicsWorld& w, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                  btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), owner(w) {}
    void calculateSimulationIslands() override;
    void updateAabbs() override { owner.UpdateBodyProxies(); }
    void saveKinematicState(btScalar timeStep) override { owner.SaveKinematicStates(timeStep); }
    PhysicsWorld& owner;
};

// A handle that orders the collision objects: that of the collider or body it stands for.
inline std::uint32_t StableId(const btCollisionObject* o) {
    if (const Collider* c = ColliderOf(o)) {
        return c->HandleIndex();
    }
    if (const Rigidbody* b = BodyOf(o)) {
        return b->HandleIndex();
    }
    return 0;
}

inline std::uint64_t PairKey(const Collider& a, const Collider& b) {
    return (static_cast<std::uint64_t>(a.HandleIndex()) << 32) | b.HandleIndex();
}

// The collider of a contact point: the object's own, or the body's part the point is on.
inline Collider* ContactCollider(const btCollisionObject* o, int index) {
    if (Collider* c = ColliderOf(o)) {
        return c;
    }
    if (const Rigidbody* body = BodyOf(o)) {
        const auto& parts = body->Colliders();
        if (index >= 0 && static_cast<std::size_t>(index) < parts.size()) {
            return parts[static_cast<std::size_t>(index)];
        }
        return parts.size() == 1 ? parts[0] : nullptr;
    }
    return nullptr;
}

inline bool Same(glm::quat a, glm::quat b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

struct PhysicsWorld::PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return world->WantsPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

struct PhysicsWorld::Bullet {
    explicit Bullet(PhysicsWorld& owner) : world(owner, &dispatcher, &broadphase, &solver, &configuration) {}
    PairFilter filter; // first in, last out: the pair cache points at it
    btDefaultCollisionConfiguration configuration;
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    // Leaves that can meet nothing in the world as they moved last (see MoveProxy), out of the way of the
    // others' searches.
    btDbvt apart;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world;
};

// Calls f with the proxy of every leaf of the tree under node that touches the volume: a plain walk, cheaper
// than Bullet's callback interface for the many small queries of movers, and without allocating (Bullet's
// own walk grows a stack on the heap each time).
template <class F> void ForEachLeafUnder(const btDbvtNode* node, const btDbvtVolume& box, F& f) {
    constexpr int DEPTH = 256;
    const btDbvtNode* stack[DEPTH];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        const btDbvtNode* n = stack[--top];
        if (!Intersect(n->volume, box)) {
            continue;
        }
        if (!n->isinternal()) {
            f(static_cast<btDbvtProxy*>(n->data));
        } else if (top + 2 <= DEPTH) {
            stack[top++] = n->childs[0];
            stack[top++] = n->childs[1];
        } else {
            // Deeper than the trees are kept (see KeepTreesBalanced): the rest of this branch on a new stack.
            ForEachLeafUnder(n->childs[0], box, f);
            ForEachLeafUnder(n->childs[1], box, f);
        }
    }
}

inline std::uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0xFFFFFFFFu;
}

// What a leaf's filter fields hold (see PhysicsWorld::Enlist): the layers it pairs by, the layers it pairs
// with.
inline std::uint32_t LayersOf(const btDbvtProxy& p) {
    return static_cast<std::uint32_t>(p.m_collisionFilterGroup);
}
inline std::uint32_t MeetsOf(const btDbvtProxy& p) {
    return static_cast<std::uint32_t>(p.m_collisionFilterMask);
}

// False when WantsPair must refuse the two leaves on their layers alone.
inline bool MayMeet(const btDbvtProxy& a, const btDbvtProxy& b) {
    return (LayersOf(a) & MeetsOf(b)) != 0 && (LayersOf(b) & MeetsOf(a)) != 0;
}

template <class F>
void PhysicsWorld::ForEachLeaf(const btDbvtVolume& box, std::uint32_t layers, F&& f) const {
    if ((layers & m_TreeLayers[0]) != 0) {
        for (const btDbvt& tree : m_Bullet->broadphase.m_sets) {
            if (tree.m_root != nullptr) {
                ForEachLeafUnder(tree.m_root, box, f);
            }
        }
    }
    if ((layers & m_TreeLayers[1]) != 0 && m_Bullet->apart.m_root != nullptr) {
        SettleApart();
        ForEachLeafUnder(m_Bullet->apart.m_root, box, f);
    }
}

} // namespace tw
