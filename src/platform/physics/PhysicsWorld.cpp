#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw {
namespace {

// Points this close (or closer) count as touching; Bullet keeps points a little apart in its manifolds.
constexpr float CONTACT_DISTANCE = 0.005f;
constexpr float MIN_SIZE = 1e-4f;
constexpr int MOVED = 1;
constexpr int RESIZED = 2;

// Triggers get no narrow phase from Bullet: their overlaps are tested on our own volumes.
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->hasContactResponse() || !b->hasContactResponse()) {
            return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

std::uint64_t PairKey(const Collider& a, const Collider& b) {
    return (static_cast<std::uint64_t>(a.HandleIndex()) << 32) | b.HandleIndex();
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

bool Same(glm::quat a, glm::quat b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Calls f with every collision object whose broad phase leaf touches the box: a plain walk of both of the
// broad phase's trees, cheaper than its callback interface for the many small queries of movers.
template <class F>
void ForEachInBox(const btDbvtBroadphase& broadphase, glm::vec3 min, glm::vec3 max, F&& f) {
    const btDbvtVolume box = btDbvtVolume::FromMM(ToBt(min), ToBt(max));
    constexpr int DEPTH = 128;
    const btDbvtNode* stack[DEPTH];
    for (const btDbvt& tree : broadphase.m_sets) {
        if (tree.m_root == nullptr) {
            continue;
        }
        int top = 0;
        stack[top++] = tree.m_root;
        while (top > 0) {
            const btDbvtNode* node = stack[--top];
            if (!Intersect(node->volume, box)) {
                continue;
            }
            if (!node->isinternal()) {
                f(static_cast<btCollisionObject*>(
                    static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject));
            } else if (top + 2 <= DEPTH) {
                stack[top++] = node->childs[0];
                stack[top++] = node->childs[1];
            } else {
                // Deeper than any balanced tree gets: finish this branch through Bullet's own walk.
                struct Rest final : btDbvt::ICollide {
                    explicit Rest(F& g) : fn(g) {}
                    void Process(const btDbvtNode* leaf) override {
                        fn(static_cast<btCollisionObject*>(
                            static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject));
                    }
                    F& fn;
                } rest(f);
                tree.collideTV(node, box, rest);
            }
        }
    }
}

} // namespace

void ResizeBox(btBoxShape& box, glm::vec3 halfExtents) {
    // Outer size first; setMargin keeps the outer size as it changes the margin.
    box.setImplicitShapeDimensions(ToBt(halfExtents) -
                                   btVector3(box.getMargin(), box.getMargin(), box.getMargin()));
    box.setMargin(CONVEX_DISTANCE_MARGIN);
    box.setSafeMargin(ToBt(halfExtents));
}

struct PhysicsWorld::PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return world->WantsPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

struct PhysicsWorld::Bullet {
    PairFilter filter; // first in, last out: the pair cache points at it
    btDefaultCollisionConfiguration configuration;
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

struct PhysicsWorld::SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsWorld& w, const CharacterMover& m)
        : world(w), self(m), selfObject(&m.GetGameObject()), layer(m.m_State->layer) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    bool Accepts(const btCollisionObject* o) const {
        if (const Collider* c = ColliderOf(o)) {
            if (c == &self || c->m_State->trigger) {
                return false;
            }
            const GameObject* group = c->m_Owner != nullptr ? c->m_Owner : &c->GetGameObject();
            return group != selfObject && world.LayersCollide(layer, c->m_State->layer);
        }
        if (const Rigidbody* b = BodyOf(o)) {
            return &b->GetGameObject() != selfObject && world.LayersCollide(layer, b->m_State->layer);
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        hitObject = r.m_hitCollisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : hitObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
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

PhysicsWorld::PhysicsWorld() : m_Bullet(std::make_unique<Bullet>()) {
    m_LayerMasks.fill(0xFFFFFFFFu);
    // Fatter broad phase leaves: a walking character crosses its leaf every few steps instead of every
    // step, and each crossing costs a pass over the trees (Bullet's default is 0.05; the setting is global).
    gDbvtMargin = 0.5f;
    m_Bullet->filter.world = this;
    m_Bullet->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_Bullet->filter);
    m_Bullet->world.setGravity(ToBt(m_Gravity));
    // Only awake bodies need Bullet to refresh their bounds; we refresh colliders as they move.
    m_Bullet->world.setForceUpdateAllAabbs(false);
    // Six solver passes (Bullet's default is ten) are plenty for thrown pickups and falling bodies, and the
    // solver is most of what an awake body costs.
    m_Bullet->world.getSolverInfo().m_numIterations = 6;
}

PhysicsWorld::~PhysicsWorld() {
    btDiscreteDynamicsWorld& world = m_Bullet->world;
    for (Collider* c : m_Colliders) {
        ColliderState& s = *c->m_State;
        if (s.inWorld) {
            world.removeCollisionObject(s.object.get());
        }
        s.inWorld = false;
        s.placed = false;
        s.followed = nullptr;
        c->m_World = nullptr;
        c->m_Body = nullptr;
        c->m_Owner = nullptr;
        c->m_Slot = -1;
    }
    for (Rigidbody* b : m_Bodies) {
        BodyState& s = *b->m_State;
        if (s.inWorld) {
            world.removeRigidBody(s.body.get());
        }
        s.inWorld = false;
        s.dirty = false;
        b->m_World = nullptr;
        b->m_Slot = -1;
        b->m_Colliders.clear();
        b->m_Followers.clear();
    }
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    m_Gravity = gravity;
    m_Bullet->world.setGravity(ToBt(gravity));
    // Bullet passes the new gravity only to awake bodies.
    for (Rigidbody* b : m_Bodies) {
        BodyState& s = *b->m_State;
        if (s.inWorld && s.useGravity && !s.kinematic) {
            s.body->setGravity(ToBt(gravity));
        }
    }
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) {
        return true;
    }
    return ((m_LayerMasks[static_cast<std::size_t>(layerA)] >> static_cast<unsigned>(layerB)) & 1u) != 0;
}

std::uint32_t PhysicsWorld::CollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? m_LayerMasks[static_cast<std::size_t>(layer)] : 0xFFFFFFFFu;
}

void PhysicsWorld::SetLayersCollide(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32 ||
        LayersCollide(layerA, layerB) == collide) {
        return;
    }
    const auto a = static_cast<std::size_t>(layerA);
    const auto b = static_cast<std::size_t>(layerB);
    if (collide) {
        m_LayerMasks[a] |= 1u << b;
        m_LayerMasks[b] |= 1u << a;
    } else {
        m_LayerMasks[a] &= ~(1u << b);
        m_LayerMasks[b] &= ~(1u << a);
    }
    Refilter();
}

void PhysicsWorld::Refilter() {
    // Pairs are filtered when they form: let every pair form again under the new rule.
    btDiscreteDynamicsWorld& world = m_Bullet->world;
    for (Collider* c : m_Colliders) {
        ColliderState& s = *c->m_State;
        if (s.inWorld) {
            world.removeCollisionObject(s.object.get());
            world.addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
        }
    }
    for (Rigidbody* body : m_Bodies) {
        if (body->m_State->inWorld) {
            MarkDirty(*body);
        }
    }
    FlushDirtyBodies();
}

void PhysicsWorld::ConfigureFromManifest(const Json& manifest, const LayerTable& layers,
                                         const std::string& fileLabel) {
    // Read it all first: a bad section changes nothing.
    std::array<std::uint32_t, 32> masks{};
    masks.fill(0xFFFFFFFFu);
    glm::vec3 gravity(0.0f, -9.81f, 0.0f);
    if (manifest.is_object() && manifest.contains("physics")) {
        const Json& physics = manifest["physics"];
        if (!physics.is_object()) {
            throw SceneDataError(fileLabel, "", "physics", "expected an object");
        }
        for (const auto& [key, value] : physics.items()) {
            if (key != "ignore" && key != "gravity") {
                throw SceneDataError(fileLabel, "", "physics." + key, "unknown key");
            }
        }
        if (physics.contains("gravity")) {
            const Json& g = physics["gravity"];
            if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() ||
                !g[2].is_number()) {
                throw SceneDataError(fileLabel, "", "physics.gravity", "expected an array of 3 numbers");
            }
            try {
                gravity = {ReadFloat(g[0]), ReadFloat(g[1]), ReadFloat(g[2])};
            } catch (const ValueError& e) {
                throw SceneDataError(fileLabel, "", "physics.gravity", e.what());
            }
        }
        if (physics.contains("ignore")) {
            const Json& ignore = physics["ignore"];
            if (!ignore.is_array()) {
                throw SceneDataError(fileLabel, "", "physics.ignore",
                                     "expected an array of layer name pairs");
            }
            for (std::size_t i = 0; i < ignore.size(); ++i) {
                const Json& pair = ignore[i];
                const std::string field = "physics.ignore[" + std::to_string(i) + "]";
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                    throw SceneDataError(fileLabel, "", field, "expected a pair of layer names");
                }
                std::size_t ids[2] = {0, 0};
                for (std::size_t k = 0; k < 2; ++k) {
                    const std::string name = pair[k].get<std::string>();
                    const int layer = layers.NameToLayer(name);
                    if (layer < 0) {
                        throw SceneDataError(fileLabel, "", field, "unknown layer \"" + name + "\"");
                    }
                    ids[k] = static_cast<std::size_t>(layer);
                }
                masks[ids[0]] &= ~(1u << ids[1]);
                masks[ids[1]] &= ~(1u << ids[0]);
            }
        }
    }
    SetGravity(gravity);
    if (masks != m_LayerMasks) {
        m_LayerMasks = masks;
        Refilter();
    }
}

void PhysicsWorld::ConfigureFromContent(const ContentLibrary& content) {
    ConfigureFromManifest(content.Manifest(), content.Layers(), (content.Directory() / "game.json").string());
}

void PhysicsWorld::AddCollider(Collider& c) {
    c.m_World = this;
    c.m_Serial = ++m_NextSerial;
    c.m_Slot = static_cast<int>(m_Colliders.size());
    m_Colliders.push_back(&c);
    if (c.m_State == nullptr) {
        c.m_State = std::make_unique<ColliderState>();
    }
    Place(c);
    if (c.IsMover()) {
        ReplaceOwnedBy(c.GetGameObject(), true);
    }
    FlushDirtyBodies();
}

void PhysicsWorld::RemoveCollider(Collider& c, bool dying) {
    if (c.m_World != this) {
        return;
    }
    // Dying: the component is half destroyed and its object may be too; touch neither.
    GameObject* object = dying ? nullptr : &c.GetGameObject();
    const bool mover = !dying && c.IsMover();
    Unplace(c);
    PurgePairs(c);
    const auto slot = static_cast<std::size_t>(c.m_Slot);
    m_Colliders[slot] = m_Colliders.back();
    m_Colliders[slot]->m_Slot = c.m_Slot;
    m_Colliders.pop_back();
    c.m_World = nullptr;
    c.m_Slot = -1;
    if (mover) {
        ReplaceOwnedBy(*object, false);
    }
    if (!dying) {
        FlushDirtyBodies();
    }
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    body.m_World = this;
    body.m_Slot = static_cast<int>(m_Bodies.size());
    m_Bodies.push_back(&body);
    if (body.m_State == nullptr) {
        body.m_State = std::make_unique<BodyState>();
    }
    body.m_State->inWorld = false;
    body.m_State->dirty = false;
    MarkDirty(body);
    ReplaceOwnedBy(body.GetGameObject(), true);
    FlushDirtyBodies();
}

void PhysicsWorld::RemoveBody(Rigidbody& body, bool dying) {
    if (body.m_World != this) {
        return;
    }
    BodyState& s = *body.m_State;
    if (s.inWorld) {
        body.m_PendingVelocity = ToGlm(s.body->getLinearVelocity());
        body.m_PendingAngularVelocity = ToGlm(s.body->getAngularVelocity());
        m_Bullet->world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }
    m_Scratch.clear();
    for (Collider* c : body.m_Colliders) {
        c->m_Body = nullptr;
        c->m_ChildIndex = -1;
        c->m_State->placed = false;
        m_Scratch.push_back(c);
    }
    for (Collider* c : body.m_Followers) {
        c->m_State->followed = nullptr;
    }
    body.m_Colliders.clear();
    body.m_Followers.clear();
    std::erase(m_DirtyBodies, &body);
    s.dirty = false;
    const auto slot = static_cast<std::size_t>(body.m_Slot);
    m_Bodies[slot] = m_Bodies.back();
    m_Bodies[slot]->m_Slot = body.m_Slot;
    m_Bodies.pop_back();
    body.m_World = nullptr;
    body.m_Slot = -1;
    GameObject* owner = &body.GetGameObject();
    if (dying) {
        // What reported to it stays where it is, without an owner; its former parts wait for their own
        // removal.
        for (Collider* c : m_Colliders) {
            if (c->m_Owner == owner) {
                c->m_Owner = nullptr;
            }
        }
        return;
    }
    // Former parts stand alone now (or join a body further up); triggers report to a new owner.
    std::vector<Collider*> former;
    former.swap(m_Scratch);
    for (Collider* c : former) {
        if (c->m_World == this) {
            Unplace(*c);
            Place(*c);
        }
    }
    former.clear();
    former.swap(m_Scratch);
    ReplaceOwnedBy(*owner, false);
    FlushDirtyBodies();
}

void PhysicsWorld::ReplaceOwnedBy(GameObject& owner, bool registering) {
    m_Scratch.clear();
    if (registering) {
        owner.GetComponentsInChildren(m_Scratch);
        std::erase_if(m_Scratch, [&](Collider* c) {
            return c->m_World != this || (c->IsMover() && &c->GetGameObject() == &owner);
        });
    } else {
        for (Collider* c : m_Colliders) {
            if (c->m_Owner == &owner) {
                m_Scratch.push_back(c);
            }
        }
    }
    std::vector<Collider*> list;
    list.swap(m_Scratch);
    for (Collider* c : list) {
        if (c->m_World == this) {
            Unplace(*c);
            Place(*c);
        }
    }
    list.clear();
    list.swap(m_Scratch);
}

void PhysicsWorld::ResizeCollider(Collider& c) {
    ColliderState& s = *c.m_State;
    if (!s.placed) {
        return;
    }
    if (c.m_Body != nullptr) {
        MarkDirty(*c.m_Body);
        FlushDirtyBodies();
        return;
    }
    if (UpdateVolume(c) != 0) {
        PlaceStandalone(c, false);
    }
}

void PhysicsWorld::ReplaceCollider(Collider& c) {
    Unplace(c);
    Place(c);
    FlushDirtyBodies();
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& body) {
    if (body.m_State != nullptr && body.m_State->inWorld) {
        MarkDirty(body);
        FlushDirtyBodies();
    }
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
    // A root object whose local pose is as it was has not moved; otherwise one walk up the parents gives
    // the world pose of the centre, the rotation and the lossy scale.
    const bool root = t.Parent() == nullptr;
    const bool still = root && s.rootPoseKnown && t.LocalPosition() == s.localPosition &&
                       Same(t.LocalRotation(), s.localRotation) && t.LocalScale() == s.localScale &&
                       c.m_Center == s.center;
    glm::vec3 position = s.position;
    glm::quat rotation = s.worldRotation;
    glm::vec3 scale = t.LocalScale();
    if (!still) {
        position = c.m_Center;
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        scale = glm::vec3(1.0f);
        for (const Transform* x = &t; x != nullptr; x = x->Parent()) {
            const glm::quat r = x->LocalRotation();
            const glm::vec3 k = x->LocalScale();
            position = r * (k * position) + x->LocalPosition();
            rotation = r * rotation;
            scale = k * scale;
        }
        s.rootPoseKnown = root;
        s.localPosition = t.LocalPosition();
        s.localRotation = t.LocalRotation();
        s.localScale = t.LocalScale();
        s.center = c.m_Center;
        s.worldRotation = rotation;
    }
    const Collider::ScaledShape shape = c.Scaled(scale);
    const ShapeKind kind = c.Kind();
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
    btDiscreteDynamicsWorld& world = m_Bullet->world;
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
        world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        s.inWorld = true;
        return;
    }
    if (!s.inWorld) {
        return;
    }
    // The pose from the volume (its axes are the rotation's columns), and the broad phase bounds from the
    // volume too, grown by Bullet's contact threshold as its own update would.
    btCollisionObject& o = *s.object;
    const Volume& v = s.volume;
    o.setWorldTransform(
        btTransform(btMatrix3x3(v.axes[0].x, v.axes[1].x, v.axes[2].x, v.axes[0].y, v.axes[1].y, v.axes[2].y,
                                v.axes[0].z, v.axes[1].z, v.axes[2].z),
                    ToBt(v.center)));
    glm::vec3 min;
    glm::vec3 max;
    Bounds(v, min, max);
    const glm::vec3 threshold(gContactBreakingThreshold);
    m_Bullet->broadphase.setAabb(o.getBroadphaseHandle(), ToBt(min - threshold), ToBt(max + threshold),
                                 &m_Bullet->dispatcher);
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
                m_Bullet->world.removeRigidBody(bs.body.get());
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
        m_Bullet->world.removeCollisionObject(s.object.get());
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
    btDiscreteDynamicsWorld& world = m_Bullet->world;
    glm::vec3 velocity = body.m_PendingVelocity;
    glm::vec3 angular = body.m_PendingAngularVelocity;
    const bool wasKinematic = s.kinematic;
    if (s.inWorld) {
        velocity = ToGlm(s.body->getLinearVelocity());
        angular = ToGlm(s.body->getAngularVelocity());
        world.removeRigidBody(s.body.get());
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
    world.addRigidBody(&rb);
    if (!s.useGravity) {
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setLinearVelocity(ToBt(velocity));
    rb.setAngularVelocity(ToBt(angular));
    rb.setInterpolationLinearVelocity(ToBt(velocity));
    rb.setInterpolationAngularVelocity(ToBt(angular));
    world.updateSingleAabb(&rb);
    s.inWorld = true;
    s.position = position;
    s.rotation = rotation;
    body.m_PendingVelocity = glm::vec3(0.0f);
    body.m_PendingAngularVelocity = glm::vec3(0.0f);
}

void PhysicsWorld::SceneLoaded() {
    FlushDirtyBodies();
    for (btDbvt& tree : m_Bullet->broadphase.m_sets) {
        tree.optimizeIncremental(4 * tree.m_leaves);
    }
}

void PhysicsWorld::PhysicsStep(float dt) {
    SyncBeforeStep();
    m_Bullet->world.stepSimulation(dt, 0, dt);
    WriteBackBodies();
    FindTriggerOverlaps();
    FindContacts();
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
        if (o.Layer() != s.layer || c->IsTrigger() != s.trigger || o.GetTransform().Parent() != s.parent) {
            m_Replace.push_back(c);
            continue;
        }
        const int changes = UpdateVolume(*c);
        if (c->m_Body != nullptr) {
            if ((changes & RESIZED) != 0) {
                MarkDirty(*c->m_Body);
            }
            continue;
        }
        if (changes == 0) {
            continue;
        }
        if ((changes & MOVED) != 0 && !s.trigger && !s.kinematic && !c->IsMover() && s.inWorld) {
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
        const glm::vec3 position = t.Position();
        const glm::quat rotation = t.Rotation();
        const btTransform pose(ToBt(rotation), ToBt(position + rotation * s.centerOfMass));
        if (s.kinematic) {
            // Bullet works out the kinematic velocity from the change of pose.
            rb.setWorldTransform(pose);
        } else if (position != s.position || !Same(rotation, s.rotation)) {
            rb.setWorldTransform(pose);
            rb.setInterpolationWorldTransform(pose);
            rb.activate(true);
            m_Bullet->world.updateSingleAabb(&rb);
        }
        s.position = position;
        s.rotation = rotation;
        s.preStepVelocity = ToGlm(rb.getLinearVelocity());
        s.awake = rb.isActive();
    }
}

void PhysicsWorld::WriteBackBodies() {
    btDiscreteDynamicsWorld& world = m_Bullet->world;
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
        // New bounds now, so the pairs it forms this step are known before overlaps are worked out.
        world.updateSingleAabb(&rb);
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

void PhysicsWorld::AddTriggerPair(Collider& a, Collider& b) {
    Pair p;
    const bool ordered = a.HandleIndex() < b.HandleIndex();
    p.a = ordered ? &a : &b;
    p.b = ordered ? &b : &a;
    p.key = PairKey(*p.a, *p.b);
    p.order = m_PairOrder++;
    p.bFirst = !p.a->m_State->trigger && p.b->m_State->trigger;
    m_NewPairs.push_back(p);
}

template <class Emit> void PhysicsWorld::Track(PairTable<Tracked>& table, bool contacts, Emit report) {
    ++m_Stamp;
    m_Began.clear();
    for (const Pair& p : m_NewPairs) {
        if (auto* slot = table.Find(p.key)) {
            if (slot->stamp != m_Stamp) {
                slot->stamp = m_Stamp;
                if (contacts) {
                    slot->entry.data = m_NewContactData[p.order];
                }
            }
        } else {
            m_Began.push_back(p);
        }
    }
    m_Ended.clear();
    for (const auto& slot : table.Slots()) {
        if (slot.key != 0 && slot.stamp != m_Stamp) {
            m_Ended.emplace_back(slot.key, slot.entry);
        }
    }
    if (!m_Ended.empty()) {
        table.RemoveIf([&](const auto& slot) { return slot.stamp != m_Stamp; });
    }
    std::sort(m_Ended.begin(), m_Ended.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::sort(m_Began.begin(), m_Began.end(), [](const Pair& x, const Pair& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    m_Began.erase(std::unique(m_Began.begin(), m_Began.end(),
                              [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                  m_Began.end());
    for (const auto& ended : m_Ended) {
        report(ended.second, false);
    }
    for (const Pair& p : m_Began) {
        auto& slot = table.Insert(p.key);
        slot.stamp = m_Stamp;
        slot.entry = Tracked{p.a, p.b, p.bFirst, contacts ? m_NewContactData[p.order] : ContactData{}};
        report(slot.entry, true);
    }
}

void PhysicsWorld::FindTriggerOverlaps() {
    m_NewPairs.clear();
    m_PairOrder = 0;
    const btBroadphasePairArray& pairs =
        m_Bullet->broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& pair = pairs[i];
        const auto* oa = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        Collider* ca = ColliderOf(oa);
        Collider* cb = ColliderOf(ob);
        const bool ta = ca != nullptr && ca->m_State->trigger;
        const bool tb = cb != nullptr && cb->m_State->trigger;
        if (!ta && !tb) {
            continue;
        }
        if (ca != nullptr && cb != nullptr) {
            if (LayersCollide(ca->m_State->layer, cb->m_State->layer) &&
                Overlaps(ca->m_State->volume, cb->m_State->volume)) {
                AddTriggerPair(*ca, *cb);
            }
            continue;
        }
        Collider& trigger = ta ? *ca : *cb;
        const Rigidbody* body = BodyOf(ta ? ob : oa);
        if (body == nullptr) {
            continue;
        }
        for (Collider* part : body->m_Colliders) {
            if (LayersCollide(trigger.m_State->layer, part->m_State->layer) &&
                Overlaps(trigger.m_State->volume, part->m_State->volume)) {
                AddTriggerPair(trigger, *part);
            }
        }
    }
    Track(m_Triggers, false, [&](const Tracked& p, bool entered) {
        Report r{Ref<Collider>(p.a), Ref<Collider>(p.b), p.a->m_Serial, p.b->m_Serial, p.bFirst, {}, {}, {}};
        (entered ? m_TriggerEnters : m_TriggerExits).push_back(r);
    });
}

namespace {

Collider* ContactCollider(const btCollisionObject* o, int index) {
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

} // namespace

glm::vec3 PhysicsWorld::VelocityOf(const btCollisionObject* o) const {
    if (const Rigidbody* body = BodyOf(o)) {
        const BodyState& s = *body->m_State;
        return s.kinematic ? ToGlm(s.body->getLinearVelocity()) : s.preStepVelocity;
    }
    if (const Collider* c = ColliderOf(o); c != nullptr && c->IsMover()) {
        return static_cast<const CharacterMover*>(c)->Velocity();
    }
    return glm::vec3(0.0f);
}

void PhysicsWorld::FindContacts() {
    m_NewPairs.clear();
    m_NewContactData.clear();
    m_PairOrder = 0;
    btDispatcher& dispatcher = m_Bullet->dispatcher;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) {
            continue;
        }
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > CONTACT_DISTANCE) {
                continue;
            }
            Collider* c0 = ContactCollider(o0, pt.m_index0);
            Collider* c1 = ContactCollider(o1, pt.m_index1);
            if (c0 == nullptr || c1 == nullptr || c0 == c1) {
                continue;
            }
            const bool ordered = c0->HandleIndex() < c1->HandleIndex();
            Pair p;
            p.a = ordered ? c0 : c1;
            p.b = ordered ? c1 : c0;
            p.key = PairKey(*p.a, *p.b);
            p.order = m_PairOrder++;
            ContactData data;
            data.point = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f;
            // Bullet's normal points from body 1 to body 0.
            const glm::vec3 n = ToGlm(pt.m_normalWorldOnB);
            data.normal = ordered ? n : -n;
            const glm::vec3 v0 = VelocityOf(o0);
            const glm::vec3 v1 = VelocityOf(o1);
            data.relativeVelocity = ordered ? v1 - v0 : v0 - v1;
            m_NewPairs.push_back(p);
            m_NewContactData.push_back(data);
        }
    }
    Track(m_Contacts, true, [&](const Tracked& p, bool began) {
        Report r{Ref<Collider>(p.a), Ref<Collider>(p.b), p.a->m_Serial,          p.b->m_Serial, false,
                 p.data.point,       p.data.normal,      p.data.relativeVelocity};
        (began ? m_ContactBegins : m_ContactEnds).push_back(r);
    });
}

void PhysicsWorld::PurgePairs(const Collider& c) {
    auto involves = [&](const auto& slot) { return slot.entry.a == &c || slot.entry.b == &c; };
    m_Triggers.RemoveIf(involves);
    m_Contacts.RemoveIf(involves);
}

bool PhysicsWorld::Alive(const Ref<Collider>& ref, std::uint32_t serial) const {
    const Collider* c = ref.Get();
    return c != nullptr && c->m_World == this && c->m_Serial == serial && c->m_State->placed;
}

void PhysicsWorld::DeliverPhysicsEvents() {
    // Reports were made by the step; callbacks cannot add any, so plain index loops hold.
    for (std::size_t i = 0; i < m_TriggerExits.size(); ++i) {
        Deliver(m_TriggerExits[i], true, false);
    }
    m_TriggerExits.clear();
    for (std::size_t i = 0; i < m_TriggerEnters.size(); ++i) {
        Deliver(m_TriggerEnters[i], true, true);
    }
    m_TriggerEnters.clear();
    for (std::size_t i = 0; i < m_ContactEnds.size(); ++i) {
        Deliver(m_ContactEnds[i], false, false);
    }
    m_ContactEnds.clear();
    for (std::size_t i = 0; i < m_ContactBegins.size(); ++i) {
        Deliver(m_ContactBegins[i], false, true);
    }
    m_ContactBegins.clear();
}

void PhysicsWorld::Deliver(const Report& r, bool trigger, bool enter) {
    if (!Alive(r.a, r.serialA) || !Alive(r.b, r.serialB)) {
        return;
    }
    Collider* a = r.a.Get();
    Collider* b = r.b.Get();
    // The trigger's side (as it was when the overlap was seen) hears first; of two triggers, or two solids,
    // the lower handle.
    const bool bFirst = r.bFirst;
    Collider* first = bFirst ? b : a;
    Collider* second = bFirst ? a : b;
    DeliverSide(*first, *second, r, trigger, enter, bFirst);
    if (Alive(r.a, r.serialA) && Alive(r.b, r.serialB)) {
        DeliverSide(*second, *first, r, trigger, enter, !bFirst);
    }
}

void PhysicsWorld::DeliverSide(Collider& self, Collider& other, const Report& r, bool trigger, bool enter,
                               bool isB) {
    m_Recipients.clear();
    GameObject& object = self.GetGameObject();
    for (const auto& component : object.Components()) {
        m_Recipients.emplace_back(component.get());
    }
    if (self.m_Owner != nullptr && self.m_Owner != &object) {
        for (const auto& component : self.m_Owner->Components()) {
            m_Recipients.emplace_back(component.get());
        }
    }
    Collision collision;
    if (!trigger) {
        collision.thisCollider = &self;
        collision.collider = &other;
        collision.gameObject = &other.GetGameObject();
        collision.rigidbody = other.m_Body;
        collision.point = r.point;
        collision.normal = isB ? -r.normal : r.normal;
        collision.relativeVelocity = isB ? -r.relativeVelocity : r.relativeVelocity;
    }
    for (std::size_t i = 0; i < m_Recipients.size(); ++i) {
        Component* c = m_Recipients[i].Get();
        if (c == nullptr || !c->IsActiveAndEnabled()) {
            continue;
        }
        if (!Alive(r.a, r.serialA) || !Alive(r.b, r.serialB)) {
            return;
        }
        if (trigger) {
            if (enter) {
                c->OnTriggerEnter(other);
            } else {
                c->OnTriggerExit(other);
            }
        } else if (enter) {
            c->OnCollisionEnter(collision);
        } else {
            c->OnCollisionExit(collision);
        }
    }
}

bool PhysicsWorld::WantsPair(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Side {
        const GameObject* group = nullptr;
        int layer = 0;
        bool trigger = false;
        bool dynamic = false;
        bool body = false;
    };
    auto describe = [](const btCollisionObject* o) {
        Side s;
        if (const Collider* c = ColliderOf(o)) {
            s.group = c->m_Owner != nullptr ? c->m_Owner : &c->GetGameObject();
            s.layer = c->m_State->layer;
            s.trigger = c->m_State->trigger;
        } else if (const Rigidbody* r = BodyOf(o)) {
            s.group = &r->GetGameObject();
            s.layer = r->m_State->layer;
            s.dynamic = !r->m_State->kinematic;
            s.body = true;
        }
        return s;
    };
    const Side sa = describe(a);
    const Side sb = describe(b);
    if (sa.group == nullptr || sb.group == nullptr || sa.group == sb.group) {
        return false;
    }
    if (sa.trigger || sb.trigger) {
        // Against a body the parts are checked one by one, each on its own layer.
        return sa.body || sb.body || LayersCollide(sa.layer, sb.layer);
    }
    if (!sa.dynamic && !sb.dynamic) {
        return false; // movers and static colliders meet through sweeps, not contacts
    }
    return LayersCollide(sa.layer, sb.layer);
}

bool PhysicsWorld::Accepts(const Collider& c, std::uint32_t layerMask, bool includeTriggers) const {
    const ColliderState& s = *c.m_State;
    if (!s.placed || (s.trigger && !includeTriggers)) {
        return false;
    }
    return s.layer >= 0 && s.layer < 32 && ((layerMask >> static_cast<unsigned>(s.layer)) & 1u) != 0;
}

int PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, std::uint32_t layerMask,
                                std::vector<Collider*>& out, bool includeTriggers) {
    out.clear();
    FlushDirtyBodies();
    const Volume sphere = Volume::Sphere(centre, std::max(radius, 0.0f));
    const glm::vec3 extent(std::max(radius, 0.0f));
    ForEachInBox(m_Bullet->broadphase, centre - extent, centre + extent, [&](const btCollisionObject* o) {
        if (Collider* c = ColliderOf(o)) {
            if (Accepts(*c, layerMask, includeTriggers) && Overlaps(sphere, c->m_State->volume)) {
                out.push_back(c);
            }
        } else if (const Rigidbody* body = BodyOf(o)) {
            for (Collider* part : body->m_Colliders) {
                if (Accepts(*part, layerMask, includeTriggers) && Overlaps(sphere, part->m_State->volume)) {
                    out.push_back(part);
                }
            }
        }
    });
    std::sort(out.begin(), out.end(),
              [](const Collider* x, const Collider* y) { return x->HandleIndex() < y->HandleIndex(); });
    return static_cast<int>(out.size());
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask,
                           RaycastHit& hit, bool includeTriggers) {
    FlushDirtyBodies();
    const float length = glm::length(direction);
    if (length < 1e-9f || maxDistance <= 0.0f) {
        return false;
    }
    // The broad phase finds the colliders whose bounds the ray crosses; our volumes give the exact hit.
    struct Ray final : btBroadphaseRayCallback {
        Ray(const PhysicsWorld& w, glm::vec3 o, glm::vec3 d, float maxDistance, std::uint32_t m, bool t)
            : world(w), origin(o), dir(d), best(maxDistance), mask(m), triggers(t) {
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0.0f ? 1u : 0u;
            }
            m_lambda_max = maxDistance;
        }
        void Consider(Collider& c) {
            float t = 0.0f;
            glm::vec3 n(0.0f);
            if (!world.Accepts(c, mask, triggers) ||
                !IntersectRay(origin, dir, best, c.m_State->volume, t, n)) {
                return;
            }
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
    const glm::vec3 dir = direction / length;
    Ray ray(*this, origin, dir, maxDistance, layerMask, includeTriggers);
    m_Bullet->broadphase.rayTest(ToBt(origin), ToBt(origin + dir * maxDistance), ray);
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
    if (mover.m_State->placed && UpdateVolume(mover) != 0) {
        PlaceStandalone(mover, false);
    }
}

void PhysicsWorld::GatherMoveCandidates(const CharacterMover& mover, glm::vec3 min, glm::vec3 max) {
    m_MoveCandidates.clear();
    const SweepCallback filter(*this, mover);
    ForEachInBox(m_Bullet->broadphase, min, max, [&](btCollisionObject* o) {
        if (filter.Accepts(o)) {
            m_MoveCandidates.push_back(o);
        }
    });
}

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
        const float low = std::min(from.y, to.y) - halfHeight;
        const float high = std::max(from.y, to.y) + halfHeight;
        swept = Volume::Capsule({from.x, low, from.z}, {from.x, high, from.z}, radius);
    } else {
        swept = Volume::Box((from + to) * 0.5f, {acrossLength * 0.5f + radius,
                                                 halfHeight + std::abs(d.y) * 0.5f + radius, radius});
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
                    if (std::abs(v.axes[up].y) < 0.99999f) {
                        continue;
                    }
                    const int a = (up + 1) % 3;
                    const int b = (up + 2) % 3;
                    const glm::vec3 rel = lowest - v.center;
                    const float top = v.center.y + v.halfExtents[up];
                    if (std::abs(glm::dot(rel, v.axes[a])) <= v.halfExtents[a] &&
                        std::abs(glm::dot(rel, v.axes[b])) <= v.halfExtents[b] && lowest.y >= top) {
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
            for (const Collider* part : body->m_Colliders) {
                near = near || Overlaps(swept, part->m_State->volume);
            }
        }
        if (near) {
            btCollisionWorld::objectQuerySingle(shape, start, end, o, o->getCollisionShape(),
                                                o->getWorldTransform(), sweep, 0.0f);
        }
    }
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
    hit.normal = glm::length(n) > 1e-9f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    hit.point = ToGlm(sweep.point);
    hit.collider = ContactCollider(sweep.hitObject, sweep.childIndex);
    return true;
}

void PhysicsWorld::AfterMove(CharacterMover& mover, glm::vec3 capsuleCentre) {
    ColliderState& s = *mover.m_State;
    Transform& t = mover.GetTransform();
    t.SetPosition(t.Position() + (capsuleCentre - s.volume.center));
    if (UpdateVolume(mover) != 0) {
        PlaceStandalone(mover, false);
    }
}

} // namespace tw
