#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw {

namespace {

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Capacity(const Volume& v) {
    constexpr float PI = 3.14159265f;
    switch (v.kind) {
    case ShapeKind::Box:
        return 8.0f * v.halfExtents.x * v.halfExtents.y * v.halfExtents.z;
    case ShapeKind::Sphere:
        return 4.0f / 3.0f * PI * v.radius * v.radius * v.radius;
    case ShapeKind::Capsule:
        return PI * v.radius * v.radius * (2.0f * v.halfHeight + 4.0f / 3.0f * v.radius);
    }
    return 0.0f;
}

} // namespace

void ResizeBox(btBoxShape& box, glm::vec3 halfExtents) {
    // Outer size first; setMargin keeps the outer size as it changes the margin.
    box.setImplicitShapeDimensions(ToBt(halfExtents) -
                                   btVector3(box.getMargin(), box.getMargin(), box.getMargin()));
    box.setMargin(CONVEX_DISTANCE_MARGIN);
    box.setSafeMargin(ToBt(halfExtents));
}

Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t != nullptr; t = t->Parent()) {
        for (const auto& component : t->GetGameObject().Components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body != nullptr && body->m_World == this) {
                return body;
            }
        }
    }
    return nullptr;
}

GameObject* PhysicsWorld::FindOwner(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t != nullptr; t = t->Parent()) {
        GameObject& o = t->GetGameObject();
        for (const auto& component : o.Components()) {
            if (auto* body = dynamic_cast<Rigidbody*>(component.get());
                body != nullptr && body->m_World == this) {
                return &o;
            }
            if (auto* other = dynamic_cast<Collider*>(component.get());
                other != nullptr && other->IsMover() && other->m_World == this) {
                return &o;
            }
        }
    }
    return nullptr;
}

int PhysicsWorld::UpdateVolume(Collider& c) {
    ColliderState& s = *c.m_State;
    const Transform& t = c.GetTransform();
    // An object none of whose transforms up the chain has changed has not moved; otherwise one walk up the
    // parents gives the world pose of the centre, the rotation and the lossy scale.
    const bool still = s.poseKnown && c.m_Center == s.center && !t.ChangedSince(s.poseMoment);
    glm::vec3 position = s.position;
    glm::quat rotation = s.worldRotation;
    glm::vec3 scale = s.worldScale;
    if (!still) {
        position = c.m_Center;
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        scale = glm::vec3(1.0f);
        // A turn by the unit rotation, first on the right and at an identity root on the left, keeps most
        // rotations as they are, to the bit (KeptByIdentityTurn).
        bool first = true;
        for (const Transform* x = &t; x != nullptr; x = x->Parent()) {
            const glm::quat r = x->LocalRotation();
            if (x->IsIdentityRoot() && Finite(position) && Finite(scale)) {
                // A root that moves, turns and scales nothing (an army's object): its step of the walk
                // leaves every finite value as it is but a zero, which comes out +0.
                position += glm::vec3(0.0f);
                rotation = KeptByIdentityTurn(rotation) ? rotation : r * rotation;
                break;
            }
            const glm::vec3 k = x->LocalScale();
            position = r * (k * position) + x->LocalPosition();
            rotation = first && KeptByIdentityTurn(r) ? r : r * rotation;
            first = false;
            scale = k * scale;
        }
        s.poseKnown = true;
        s.poseMoment = Transform::Clock();
        s.center = c.m_Center;
        s.worldRotation = rotation;
        s.worldScale = scale;
    }
    const Collider::ScaledShape shape = c.Scaled(scale);
    const ShapeKind kind = s.kind;
    glm::vec3 size(0.0f);
    switch (kind) {
    case ShapeKind::Box:
        size = glm::max(shape.halfExtents, glm::vec3(MIN_SIZE));
        break;
    case ShapeKind::Sphere:
        size = {std::max(shape.radius, MIN_SIZE), 0.0f, 0.0f};
        break;
    case ShapeKind::Capsule:
        size = {std::max(shape.radius, MIN_SIZE), shape.halfHeight, 0.0f};
        break;
    }
    int changes = 0;
    if (s.shape == nullptr) {
        switch (kind) {
        case ShapeKind::Box:
            s.shape = std::make_unique<btBoxShape>(ToBt(size));
            break;
        case ShapeKind::Sphere:
            s.shape = std::make_unique<btSphereShape>(size.x);
            break;
        case ShapeKind::Capsule:
            s.shape = std::make_unique<ResizableCapsule>(size.x, size.y);
            break;
        }
        changes |= RESIZED;
    } else if (size != s.size) {
        switch (kind) {
        case ShapeKind::Box:
            ResizeBox(static_cast<btBoxShape&>(*s.shape), size);
            break;
        case ShapeKind::Sphere:
            static_cast<btSphereShape&>(*s.shape).setUnscaledRadius(size.x);
            break;
        case ShapeKind::Capsule:
            static_cast<ResizableCapsule&>(*s.shape).Resize(size.x, size.y);
            break;
        }
        changes |= RESIZED;
    }
    const glm::quat placed = shape.upright ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : rotation;
    if (position != s.position || !Same(placed, s.rotation)) {
        changes |= MOVED;
    }
    if (changes == 0) {
        return 0;
    }
    s.volumeRound = m_OverlapRound;
    s.size = size;
    s.position = position;
    s.rotation = placed;
    Volume& v = s.volume;
    v.kind = kind;
    v.center = position;
    if (shape.upright) {
        v.axes[0] = glm::vec3(1.0f, 0.0f, 0.0f);
        v.axes[1] = glm::vec3(0.0f, 1.0f, 0.0f);
        v.axes[2] = glm::vec3(0.0f, 0.0f, 1.0f);
    } else {
        const glm::mat3 basis = glm::mat3_cast(placed);
        v.axes[0] = basis[0];
        v.axes[1] = basis[1];
        v.axes[2] = basis[2];
    }
    v.halfExtents = kind == ShapeKind::Box ? size : glm::vec3(0.0f);
    v.radius = kind == ShapeKind::Box ? 0.0f : size.x;
    v.halfHeight = kind == ShapeKind::Capsule ? size.y : 0.0f;
    return changes;
}

void PhysicsWorld::Place(Collider& c) {
    ColliderState& s = *c.m_State;
    GameObject& o = c.GetGameObject();
    s.placed = false;
    c.m_Owner = nullptr;
    if (!o.ActiveInHierarchy() || o.IsBeingDestroyed() || !c.IsEnabled()) {
        return; // its removal is on the way
    }
    c.m_Owner = FindOwner(c);
    s.trigger = c.IsTrigger();
    s.layer = o.Layer();
    s.parent = o.GetTransform().Parent();
    UpdateVolume(c);
    s.placed = true;
    if (!s.trigger && !c.IsMover()) {
        if (Rigidbody* body = FindBody(c)) {
            c.m_Body = body;
            body->m_Colliders.push_back(&c);
            MarkDirty(*body);
            return;
        }
    }
    if (c.m_Owner != nullptr) {
        for (const auto& component : c.m_Owner->Components()) {
            if (auto* body = dynamic_cast<Rigidbody*>(component.get());
                body != nullptr && body->m_World == this) {
                body->m_Followers.push_back(&c);
                s.followed = body;
                break;
            }
        }
    }
    PlaceStandalone(c, true);
}

void PhysicsWorld::PlaceStandalone(Collider& c, bool adding) {
    ColliderState& s = *c.m_State;
    if (adding) {
        if (s.object == nullptr) {
            s.object = std::make_unique<btCollisionObject>();
        }
        btCollisionObject& o = *s.object;
        o.setCollisionShape(s.shape.get());
        o.setUserIndex(static_cast<int>(ProxyKind::Collider));
        o.setUserPointer(&c);
        int flags = 0;
        if (s.trigger) {
            flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        } else if (c.IsMover() || s.kinematic) {
            flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            flags = btCollisionObject::CF_STATIC_OBJECT;
        }
        o.setCollisionFlags(flags);
        // Asleep as far as Bullet cares: we refresh their bounds ourselves when they move. A solid collider
        // seen moving stays awake so that it wakes the bodies it meets.
        o.forceActivationState(s.kinematic && !s.trigger && !c.IsMover() ? DISABLE_DEACTIVATION
                                                                         : ISLAND_SLEEPING);
        o.setWorldTransform(btTransform(ToBt(s.rotation), ToBt(s.position)));
        // Its broad phase leaf starts tight; only moving colliders get the fattened leaves.
        AddToBullet(o);
        s.inWorld = true;
        return;
    }
    if (!s.inWorld) {
        return;
    }
    // The pose from the volume (its axes are the rotation's columns), and the broad phase bounds from the
    // volume too, grown by Bullet's contact threshold as its own update would. A trigger's object is only
    // its broad phase leaf (overlaps and queries go by the volume, Bullet runs no narrow phase for it, sweeps
    // pass it by): its pose in Bullet stays as it was placed.
    btCollisionObject& o = *s.object;
    const Volume& v = s.volume;
    if (!s.trigger) {
        o.setWorldTransform(
            btTransform(btMatrix3x3(v.axes[0].x, v.axes[1].x, v.axes[2].x, v.axes[0].y, v.axes[1].y,
                                    v.axes[2].y, v.axes[0].z, v.axes[1].z, v.axes[2].z),
                        ToBt(v.center)));
    }
    glm::vec3 min;
    glm::vec3 max;
    Bounds(v, min, max);
    const glm::vec3 threshold(gContactBreakingThreshold);
    const btVector3 low = ToBt(min - threshold);
    const btVector3 high = ToBt(max + threshold);
    MoveProxy(*static_cast<btDbvtProxy*>(o.getBroadphaseHandle()), low, high);
}

void PhysicsWorld::MoveProxy(btDbvtProxy& proxy, const btVector3& low, const btVector3& high) {
    // How far it went since its bounds were last set: for a walker or a falling body, one step's travel.
    const btVector3 travel = 0.5f * ((low + high) - (proxy.m_aabbMin + proxy.m_aabbMax));
    // The exact bounds, for the sweeps' first test; the leaf in the broad phase tree is fattened.
    proxy.m_aabbMin = low;
    proxy.m_aabbMax = high;
    const btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);
    if (proxy.leaf->volume.Contain(bounds)) {
        return; // still inside its leaf: nothing in Bullet changes (most steps of a walker)
    }
    MoveLeaf(proxy, bounds, travel);
}

void PhysicsWorld::MoveLeaf(btDbvtProxy& proxy, const btDbvtAabbMm& exact, const btVector3& travel) {
    btDbvtVolume bounds = exact;
    const btVector3& low = proxy.m_aabbMin;
    const btVector3& high = proxy.m_aabbMax;
    // Out of its leaf: a new, fattened leaf in the tree it is in, and pairs with every leaf that one touches.
    // Bullet's own setAabb would also move the leaf into its tree of moving leaves, and back to the tree of
    // resting ones two steps after it last moved, each move costing a tree query and an allocation; a
    // character that stops and sets off again would pay both every time.
    btDbvtBroadphase& broadphase = m_Bullet->broadphase;
    // A large volume (a character's range) meets many leaves at each move, and it may reach further before
    // moving again for little more: a quarter of its size.
    const btVector3 extent = high - low;
    const float margin =
        std::max(m_LeafMargin, LEAF_SHARE * std::max(extent.x(), std::max(extent.y(), extent.z())));
    bounds.Expand(btVector3(margin, margin, margin));
    // And reaches ahead the way it last went, as far as LEAD_STEPS more such steps (at most LEAD_REACH): a
    // walker then leaves its leaf a few times less often.
    const auto ahead = [&](float t) { return std::clamp(LEAD_STEPS * t, -LEAD_REACH, LEAD_REACH); };
    bounds.SignedExpand(btVector3(ahead(travel.x()), ahead(travel.y()), ahead(travel.z())));
    // A leaf that meets no layer any leaf in the world is on (a character's range at home, where no enemy
    // is) can form no pair: it skips the search, and it waits in the tree apart, out of the way of the
    // others' searches, until it moves again. A leaf entering that it can meet finds it there (Enlist). So
    // does an inert leaf (a mover's, a kinematic one's) where no trigger or dynamic body of a layer it meets
    // is (an army walking where nothing can be picked up or entered): two inert leaves never pair.
    const auto& client = *static_cast<const btCollisionObject*>(proxy.m_clientObject);
    const bool inert = Inert(client);
    const std::uint32_t meets = MeetsOf(proxy);
    const std::uint32_t wanted = inert ? meets & m_OpenLayers : meets;
    const bool alone = (wanted & (m_TreeLayers[0] | m_TreeLayers[1])) == 0;
    bool& apart = Apart(client);
    if (apart && alone) {
        // Nothing looks into the tree apart but what may meet its leaves: the leaf takes its new volume
        // now, and goes down the tree again when something next looks (SettleApart).
        proxy.leaf->volume = bounds;
        bool& stale = ApartStale(client);
        if (!stale) {
            stale = true;
            m_ApartStale.push_back(&proxy);
        }
        return;
    }
    // Bullet still moves leaves of its first tree into its second after their first steps.
    if (alone != apart && proxy.stage == btDbvtBroadphase::STAGECOUNT) {
        SettleApart();
        btDbvt& from = apart ? m_Bullet->apart : broadphase.m_sets[1];
        btDbvt& to = apart ? broadphase.m_sets[1] : m_Bullet->apart;
        from.remove(proxy.leaf);
        proxy.leaf = to.insert(bounds, &proxy);
        CountLayers(LayersOf(proxy), apart ? 1 : 0, -1);
        apart = alone;
        CountLayers(LayersOf(proxy), apart ? 1 : 0, 1);
        ++m_LeafMoves[apart ? 2 : 1];
    } else {
        const std::size_t tree = apart ? 2 : proxy.stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0;
        (tree == 2 ? m_Bullet->apart : broadphase.m_sets[tree]).update(proxy.leaf, bounds);
        ++m_LeafMoves[tree];
    }
    if (alone) {
        return;
    }
    ForEachLeaf(bounds, wanted, [&](btDbvtProxy* other) {
        if (other != &proxy && MayMeet(proxy, *other) &&
            !(inert && Inert(*static_cast<const btCollisionObject*>(other->m_clientObject)))) {
            AddLeafPair(proxy, *other);
        }
    });
    // Pairs whose leaves no longer touch are dropped by the broad phase's own clean-up as it steps.
    broadphase.m_needcleanup = true;
}

void PhysicsWorld::AddLeafPair(btDbvtProxy& a, btDbvtProxy& b) {
    btDbvtBroadphase& broadphase = m_Bullet->broadphase;
    if (a.m_uniqueId > b.m_uniqueId) {
        broadphase.m_paircache->addOverlappingPair(&b, &a);
    } else {
        broadphase.m_paircache->addOverlappingPair(&a, &b);
    }
    ++broadphase.m_newpairs;
}

void PhysicsWorld::AddToBullet(btCollisionObject& o) {
    m_Bullet->world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    Enlist(o);
}

void PhysicsWorld::AddToBullet(btRigidBody& body) {
    m_Bullet->world.addRigidBody(&body);
    Enlist(body);
}

void PhysicsWorld::RemoveFromBullet(btCollisionObject& o) {
    Discharge(o);
    m_Bullet->world.removeCollisionObject(&o);
}

void PhysicsWorld::RemoveFromBullet(btRigidBody& body) {
    Discharge(body);
    m_Bullet->world.removeRigidBody(&body);
}

void PhysicsWorld::Enlist(btCollisionObject& o) {
    // Bullet's filter fields are free for this: every pair goes through WantsPair, and no Bullet query that
    // reads them is used.
    std::uint32_t layers = 0xFFFFFFFFu;
    std::uint32_t meets = 0xFFFFFFFFu;
    // Inert: solid, and no dynamic body's (a static collider, a mover, a kinematic body); WantsPair refuses
    // every pair of two such leaves, so an inert leaf looks only for the others (see MoveProxy).
    bool inert = false;
    if (const Collider* c = ColliderOf(&o)) {
        layers = LayerBit(c->m_State->layer);
        meets = CollisionMask(c->m_State->layer);
        inert = !c->m_State->trigger;
        c->m_State->volumeRound = m_OverlapRound;
    } else if (const Rigidbody* body = BodyOf(&o)) {
        layers = 0;
        meets = 0;
        inert = body->m_State->kinematic || body->m_Colliders.empty();
        if (!body->m_Colliders.empty()) {
            layers = LayerBit(body->m_State->layer);
            meets = CollisionMask(body->m_State->layer);
            for (const Collider* part : body->m_Colliders) {
                layers |= LayerBit(part->m_State->layer);
                meets |= CollisionMask(part->m_State->layer);
                part->m_State->volumeRound = m_OverlapRound;
            }
        }
    }
    auto& proxy = *static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    proxy.m_collisionFilterGroup = static_cast<int>(layers);
    proxy.m_collisionFilterMask = static_cast<int>(meets);
    Apart(o) = false;
    ApartStale(o) = false;
    Inert(o) = inert;
    CountLayers(layers, 0, 1);
    if (!inert) {
        CountOpen(layers, 1);
    }
    // Bullet's insertion has met the leaves of its own trees; those of the tree apart are met here.
    const btDbvt& apart = m_Bullet->apart;
    if (apart.m_root != nullptr && (meets & m_TreeLayers[1]) != 0) {
        SettleApart();
        const btDbvtVolume bounds = proxy.leaf->volume;
        auto meet = [&](btDbvtProxy* other) {
            if (MayMeet(proxy, *other)) {
                AddLeafPair(proxy, *other);
            }
        };
        ForEachLeafUnder(apart.m_root, bounds, meet);
    }
}

void PhysicsWorld::Discharge(btCollisionObject& o) {
    auto& proxy = *static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    bool& apart = Apart(o);
    if (!Inert(o)) {
        CountOpen(LayersOf(proxy), -1);
    }
    if (apart) {
        SettleApart();
        // Bullet removes it from its tree of resting leaves: it goes back there first.
        const btDbvtVolume bounds = proxy.leaf->volume;
        m_Bullet->apart.remove(proxy.leaf);
        proxy.leaf = m_Bullet->broadphase.m_sets[1].insert(bounds, &proxy);
    }
    CountLayers(LayersOf(proxy), apart ? 1 : 0, -1);
    apart = false;
}

void PhysicsWorld::CountLayers(std::uint32_t layers, std::size_t tree, int delta) {
    std::array<int, 32>& counts = m_LayerLeaves[tree];
    for (std::uint32_t rest = layers; rest != 0; rest &= rest - 1) {
        const auto layer = static_cast<std::size_t>(std::countr_zero(rest));
        counts[layer] += delta;
        if (counts[layer] > 0) {
            m_TreeLayers[tree] |= 1u << layer;
        } else {
            m_TreeLayers[tree] &= ~(1u << layer);
        }
    }
}

void PhysicsWorld::CountOpen(std::uint32_t layers, int delta) {
    for (std::uint32_t rest = layers; rest != 0; rest &= rest - 1) {
        const auto layer = static_cast<std::size_t>(std::countr_zero(rest));
        m_OpenLeaves[layer] += delta;
        if (m_OpenLeaves[layer] > 0) {
            m_OpenLayers |= 1u << layer;
        } else {
            m_OpenLayers &= ~(1u << layer);
        }
    }
}

void PhysicsWorld::SettleApart() const {
    btDbvt& apart = m_Bullet->apart;
    for (btDbvtProxy* proxy : m_ApartStale) {
        ApartStale(*static_cast<const btCollisionObject*>(proxy->m_clientObject)) = false;
        btDbvtVolume volume = proxy->leaf->volume;
        apart.update(proxy->leaf, volume);
    }
    m_ApartStale.clear();
}

bool& PhysicsWorld::ApartStale(const btCollisionObject& o) {
    if (KindOf(&o) == ProxyKind::Collider) {
        return static_cast<const Collider*>(o.getUserPointer())->m_State->apartStale;
    }
    return static_cast<const Rigidbody*>(o.getUserPointer())->m_State->apartStale;
}

bool& PhysicsWorld::Inert(const btCollisionObject& o) {
    if (KindOf(&o) == ProxyKind::Collider) {
        return static_cast<const Collider*>(o.getUserPointer())->m_State->inert;
    }
    return static_cast<const Rigidbody*>(o.getUserPointer())->m_State->inert;
}

bool& PhysicsWorld::Apart(const btCollisionObject& o) {
    // Only colliders' and bodies' objects are in the world.
    if (KindOf(&o) == ProxyKind::Collider) {
        return static_cast<const Collider*>(o.getUserPointer())->m_State->apart;
    }
    return static_cast<const Rigidbody*>(o.getUserPointer())->m_State->apart;
}

void PhysicsWorld::MoveBodyProxy(btRigidBody& body) {
    if (const Rigidbody* owner = BodyOf(&body); owner != nullptr && owner->m_Colliders.empty()) {
        return; // nothing to meet anything with: no pair is kept (see WantsPair), its leaf may stay behind
    }
    const btCollisionShape& shape = *body.getCollisionShape();
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    btVector3 low;
    btVector3 high;
    shape.getAabb(body.getWorldTransform(), low, high);
    if (!body.isStaticOrKinematicObject()) {
        // All the way from where the step started, for Bullet's continuous collision.
        btVector3 fromLow;
        btVector3 fromHigh;
        shape.getAabb(body.getInterpolationWorldTransform(), fromLow, fromHigh);
        low.setMin(fromLow);
        high.setMax(fromHigh);
    }
    low -= threshold;
    high += threshold;
    if ((high - low).length2() >= 1e12f) {
        // Flown off without end (as Bullet does, it leaves the simulation rather than grow the tree).
        body.setActivationState(DISABLE_SIMULATION);
        return;
    }
    MoveProxy(*static_cast<btDbvtProxy*>(body.getBroadphaseHandle()), low, high);
}

void PhysicsWorld::UpdateBodyProxies() {
    for (Rigidbody* body : m_Bodies) {
        BodyState& s = *body->m_State;
        // Bullet moves only dynamic bodies; a kinematic one is where the sync put it.
        if (s.inWorld && s.body->isActive() && (!s.kinematic || s.moved)) {
            MoveBodyProxy(*s.body);
        }
    }
}

void PhysicsWorld::Unplace(Collider& c) {
    ColliderState& s = *c.m_State;
    if (c.m_Body != nullptr) {
        Rigidbody& body = *c.m_Body;
        BodyState& bs = *body.m_State;
        std::erase(body.m_Colliders, &c);
        // At once: neither the body nor its compound may keep a shape that can be freed before the body is
        // rebuilt. A body whose shape was this part's own leaves the Bullet world until then.
        if (bs.body != nullptr && bs.body->getCollisionShape() == s.shape.get()) {
            if (bs.inWorld) {
                body.m_PendingVelocity = ToGlm(bs.body->getLinearVelocity());
                body.m_PendingAngularVelocity = ToGlm(bs.body->getAngularVelocity());
                RemoveFromBullet(*bs.body);
                bs.inWorld = false;
            }
            bs.body->setCollisionShape(bs.compound.get());
        }
        if (bs.compound != nullptr) {
            bs.compound->removeChildShape(s.shape.get());
        }
        MarkDirty(body);
        c.m_Body = nullptr;
        c.m_ChildIndex = -1;
    }
    if (s.inWorld) {
        RemoveFromBullet(*s.object);
        s.inWorld = false;
    }
    if (s.followed != nullptr) {
        std::erase(s.followed->m_Followers, &c);
        s.followed = nullptr;
    }
    s.placed = false;
    c.m_Owner = nullptr;
}

void PhysicsWorld::MarkDirty(Rigidbody& body) {
    if (!body.m_State->dirty) {
        body.m_State->dirty = true;
        m_DirtyBodies.push_back(&body);
    }
}

void PhysicsWorld::FlushDirtyBodies() {
    for (std::size_t i = 0; i < m_DirtyBodies.size(); ++i) {
        Rigidbody* body = m_DirtyBodies[i];
        body->m_State->dirty = false;
        if (body->m_World == this) {
            RebuildBody(*body);
        }
    }
    m_DirtyBodies.clear();
}

void PhysicsWorld::RebuildBody(Rigidbody& body) {
    BodyState& s = *body.m_State;
    glm::vec3 velocity = body.m_PendingVelocity;
    glm::vec3 angular = body.m_PendingAngularVelocity;
    const bool wasKinematic = s.kinematic;
    if (s.inWorld) {
        velocity = ToGlm(s.body->getLinearVelocity());
        angular = ToGlm(s.body->getAngularVelocity());
        RemoveFromBullet(*s.body);
        s.inWorld = false;
    }
    GameObject& o = body.GetGameObject();
    if (!o.ActiveInHierarchy() || o.IsBeingDestroyed() || !body.IsEnabled()) {
        body.m_PendingVelocity = velocity;
        body.m_PendingAngularVelocity = angular;
        return;
    }
    s.kinematic = body.m_IsKinematic;
    s.useGravity = body.m_UseGravity;
    s.mass = std::max(body.m_Mass, 1e-6f);
    s.drag = std::clamp(body.m_Drag, 0.0f, 1.0f);
    s.angularDrag = std::clamp(body.m_AngularDrag, 0.0f, 1.0f);
    s.layer = o.Layer();
    if (s.kinematic || (wasKinematic && s.body != nullptr)) {
        velocity = glm::vec3(0.0f);
        angular = glm::vec3(0.0f);
    }

    const Transform& t = o.GetTransform();
    const glm::vec3 position = t.Position();
    const glm::quat rotation = t.Rotation();
    const glm::quat toBody = glm::inverse(rotation);

    if (s.compound == nullptr) {
        s.compound = std::make_unique<btCompoundShape>(false);
    }
    btCompoundShape& compound = *s.compound;
    while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    }
    compound.recalculateLocalAabb();

    // Centre of mass: the parts' centres weighted by their volumes.
    float total = 0.0f;
    glm::vec3 center(0.0f);
    for (Collider* c : body.m_Colliders) {
        UpdateVolume(*c);
        const float w = std::max(Capacity(c->m_State->volume), 1e-9f);
        center += (toBody * (c->m_State->volume.center - position)) * w;
        total += w;
    }
    center = total > 0.0f ? center / total : glm::vec3(0.0f);
    s.centerOfMass = center;

    glm::vec3 inertia(0.0f);
    for (std::size_t i = 0; i < body.m_Colliders.size(); ++i) {
        Collider& c = *body.m_Colliders[i];
        const ColliderState& cs = *c.m_State;
        const glm::vec3 offset = toBody * (cs.volume.center - position) - center;
        const glm::quat turn = toBody * cs.rotation;
        compound.addChildShape(btTransform(ToBt(turn), ToBt(offset)), cs.shape.get());
        c.m_ChildIndex = static_cast<int>(i);
        // Each part's principal inertia turned into the body's axes (diagonal kept), moved by the offset.
        const float m = s.mass * std::max(Capacity(cs.volume), 1e-9f) / total;
        btVector3 local(0, 0, 0);
        cs.shape->calculateLocalInertia(m, local);
        const glm::mat3 r = glm::mat3_cast(turn);
        for (int a = 0; a < 3; ++a) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += r[k][a] * r[k][a] * local[k];
            }
            inertia[a] += sum + m * (glm::dot(offset, offset) - offset[a] * offset[a]);
        }
    }
    if (body.m_Colliders.empty()) {
        inertia = glm::vec3(0.1f * s.mass);
    }
    compound.recalculateLocalAabb();

    // One part on the body's own object needs no compound: its shape is the body's (the compound
    // algorithms cost a good deal per contact).
    btCollisionShape* shape = &compound;
    if (body.m_Colliders.size() == 1) {
        const Collider& only = *body.m_Colliders[0];
        const glm::quat turn = toBody * only.m_State->rotation;
        if (glm::length(toBody * (only.m_State->volume.center - position) - center) < 1e-6f &&
            std::abs(std::abs(turn.w) - 1.0f) < 1e-6f) {
            shape = only.m_State->shape.get();
        }
    }
    const float mass = s.kinematic ? 0.0f : s.mass;
    const btVector3 localInertia =
        s.kinematic ? btVector3(0, 0, 0) : ToBt(glm::max(inertia, glm::vec3(1e-6f)));
    if (s.body == nullptr) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, localInertia);
        s.body = std::make_unique<btRigidBody>(info);
    } else {
        s.body->setCollisionShape(shape);
        s.body->setMassProps(mass, localInertia);
    }
    btRigidBody& rb = *s.body;
    rb.setCollisionFlags(s.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0);
    rb.setUserIndex(static_cast<int>(ProxyKind::Body));
    rb.setUserPointer(&body);
    const btTransform pose(ToBt(rotation), ToBt(position + rotation * center));
    rb.setCenterOfMassTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    rb.setDamping(s.drag, s.angularDrag);
    rb.setFlags(s.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    rb.clearForces();
    rb.forceActivationState(s.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setDeactivationTime(0.0f);
    AddToBullet(rb);
    if (!s.useGravity) {
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setLinearVelocity(ToBt(velocity));
    rb.setAngularVelocity(ToBt(angular));
    rb.setInterpolationLinearVelocity(ToBt(velocity));
    rb.setInterpolationAngularVelocity(ToBt(angular));
    MoveBodyProxy(rb);
    s.inWorld = true;
    s.position = position;
    s.rotation = rotation;
    s.poseKnown = false;
    s.moved = false;
    // Its velocity as set holds until the next save, which starts from this pose.
    s.lazyVelocity = s.kinematic && body.m_Colliders.empty();
    s.movedFor = m_KinematicSaves + 1;
    s.settledAt = m_KinematicSaves;
    body.m_PendingVelocity = glm::vec3(0.0f);
    body.m_PendingAngularVelocity = glm::vec3(0.0f);
}

int PhysicsWorld::SyncVolume(Collider& c) {
    ColliderState& s = *c.m_State;
    const Transform& t = c.GetTransform();
    if (s.still && t.WorldMatrixKept() && c.m_Center == s.center) {
        const Collider::ScaledShape shape = c.Scaled(s.worldScale);
        if (shape.halfExtents == s.stillHalfExtents && shape.radius == s.stillRadius &&
            shape.halfHeight == s.stillHalfHeight && shape.upright == s.stillUpright) {
            return 0; // UpdateVolume would find it still, its size and place the same, and change nothing
        }
    }
    s.still = false;
    if (const int changes = UpdateVolume(c); changes != 0) {
        return changes;
    }
    // Where it was: keep the matrix (and so hear of any change above it) and the shape it had.
    (void)t.WorldMatrix();
    const Collider::ScaledShape shape = c.Scaled(s.worldScale);
    s.still = t.WorldMatrixKept();
    s.stillHalfExtents = shape.halfExtents;
    s.stillRadius = shape.radius;
    s.stillHalfHeight = shape.halfHeight;
    s.stillUpright = shape.upright;
    return 0;
}

void PhysicsWorld::SyncBeforeStep() {
    FlushDirtyBodies();
    m_Replace.clear();
    for (Collider* c : m_Colliders) {
        ColliderState& s = *c->m_State;
        if (!s.placed) {
            continue;
        }
        const GameObject& o = c->GetGameObject();
        if (o.Layer() != s.layer || (c->m_IsTrigger && !s.mover) != s.trigger ||
            o.GetTransform().Parent() != s.parent) {
            m_Replace.push_back(c);
            continue;
        }
        const int changes = SyncVolume(*c);
        if (c->m_Body != nullptr) {
            if ((changes & RESIZED) != 0) {
                MarkDirty(*c->m_Body);
            }
            continue;
        }
        if (changes == 0) {
            continue;
        }
        if ((changes & MOVED) != 0 && !s.trigger && !s.kinematic && !s.mover && s.inWorld) {
            // A solid collider moved by its transform: from now on it wakes the bodies it meets.
            s.kinematic = true;
            s.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            s.object->forceActivationState(DISABLE_DEACTIVATION);
        }
        PlaceStandalone(*c, false);
    }
    for (std::size_t i = 0; i < m_Replace.size(); ++i) {
        Collider* c = m_Replace[i];
        Unplace(*c);
        Place(*c);
    }
    for (Rigidbody* body : m_Bodies) {
        BodyState& s = *body->m_State;
        if (!s.inWorld) {
            continue;
        }
        const GameObject& o = body->GetGameObject();
        if (body->m_IsKinematic != s.kinematic || body->m_UseGravity != s.useGravity ||
            std::max(body->m_Mass, 1e-6f) != s.mass || std::clamp(body->m_Drag, 0.0f, 1.0f) != s.drag ||
            std::clamp(body->m_AngularDrag, 0.0f, 1.0f) != s.angularDrag || o.Layer() != s.layer) {
            MarkDirty(*body);
        }
    }
    FlushDirtyBodies();
    for (Rigidbody* body : m_Bodies) {
        BodyState& s = *body->m_State;
        if (!s.inWorld) {
            continue;
        }
        btRigidBody& rb = *s.body;
        const Transform& t = body->GetTransform();
        s.moved = false;
        // While no transform at or above the object has changed since its pose was last taken, it stands
        // where the body (or the last step) left it.
        if (!s.poseKnown || t.ChangedSince(s.poseMoment)) {
            const glm::vec3 position = t.Position();
            const glm::quat rotation = t.Rotation();
            s.poseKnown = true;
            s.poseMoment = Transform::Clock();
            if (position != s.position || !Same(rotation, s.rotation)) {
                const btTransform pose(ToBt(rotation), ToBt(position + rotation * s.centerOfMass));
                if (s.lazyVelocity && s.movedFor != m_KinematicSaves + 1) {
                    if (!m_StepSaves) {
                        SettleVelocity(*body); // this step keeps what the last save gave
                    }
                    // The pose the next save starts from.
                    rb.setInterpolationWorldTransform(rb.getWorldTransform());
                    s.movedFor = m_KinematicSaves + 1;
                }
                rb.setWorldTransform(pose);
                if (s.kinematic) {
                    // Bullet works out the kinematic velocity from the change of pose (and from none, zero).
                    s.moved = true;
                } else {
                    rb.setInterpolationWorldTransform(pose);
                    rb.activate(true);
                    MoveBodyProxy(rb);
                }
            }
            s.position = position;
            s.rotation = rotation;
        }
        if (!s.kinematic) {
            s.preStepVelocity = ToGlm(rb.getLinearVelocity());
            s.awake = rb.isActive();
        }
    }
}

void PhysicsWorld::SaveKinematicStates(float dt) {
    ++m_KinematicSaves;
    m_SaveStep = dt;
    for (Rigidbody* body : m_Bodies) {
        BodyState& s = *body->m_State;
        if (s.inWorld && s.kinematic && !s.lazyVelocity && s.body->getActivationState() != ISLAND_SLEEPING) {
            s.body->saveKinematicState(dt);
        }
    }
}

void PhysicsWorld::SettleVelocity(const Rigidbody& body) {
    BodyState& s = *body.m_State;
    if (!s.inWorld || !s.lazyVelocity || s.settledAt == m_KinematicSaves) {
        return;
    }
    btRigidBody& rb = *s.body;
    if (s.movedFor != m_KinematicSaves) {
        // It stood still through the last save: that one started from the pose it has.
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
    }
    rb.saveKinematicState(m_SaveStep);
    s.settledAt = m_KinematicSaves;
}

void PhysicsWorld::WriteBackBodies() {
    for (Rigidbody* body : m_Bodies) {
        BodyState& s = *body->m_State;
        if (!s.inWorld || s.kinematic || !s.awake) {
            continue;
        }
        btRigidBody& rb = *s.body;
        const btTransform& pose = rb.getWorldTransform();
        const glm::quat rotation = glm::normalize(ToGlm(pose.getRotation()));
        const glm::vec3 position = ToGlm(pose.getOrigin()) - rotation * s.centerOfMass;
        Transform& t = body->GetTransform();
        t.SetPositionAndRotation(position, rotation);
        s.position = t.Position();
        s.rotation = t.Rotation();
        s.poseKnown = true;
        s.poseMoment = Transform::Clock();
        // New bounds now, so the pairs it forms this step are known before overlaps are worked out.
        MoveBodyProxy(rb);
        for (Collider* c : body->m_Colliders) {
            UpdateVolume(*c);
        }
        for (Collider* c : body->m_Followers) {
            if (UpdateVolume(*c) != 0) {
                PlaceStandalone(*c, false);
            }
        }
    }
}

} // namespace tw
