/*
 * Keeps the registry of colliders and bodies, holds the gravity and layer rules, and drives the
 * physics step. Components sit in flat arrays and remember their slot, so removal swaps in the
 * last entry. Adding or removing a body or mover changes which owner the colliders around it
 * report to, so those are unplaced and placed again. Changes to bodies are mostly just marked
 * dirty and applied together by FlushDirtyBodies at the end of an operation. The members m_Scratch
 * and m_DirtyBodies are shared by these paths, which is why their order matters.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BulletMemory.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw {

// The comma expression makes UseBulletFreeLists run before the first Bullet object is created; in
// the constructor body it would come too late, as members are initialised before it.
PhysicsWorld::PhysicsWorld() : m_Bullet((UseBulletFreeLists(), std::make_unique<Bullet>(*this))) {
    m_LayerMasks.fill(0xFFFFFFFFu);
    // The filter gets its world before it is installed, so it is never asked about a pair without
    // one.
    m_Bullet->filter.world = this;
    m_Bullet->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_Bullet->filter);
    m_Bullet->world.setGravity(ToBt(m_Gravity));
    // Six solver passes (Bullet's default is ten) are plenty for thrown pickups and falling bodies, and the
    // solver is most of what an awake body costs.
    m_Bullet->world.getSolverInfo().m_numIterations = 6;
}

// The components may outlive the world, so each is cut loose from it. Their Bullet objects are
// held by the components' states and have to leave Bullet's world here, while m_Bullet still
// exists.
PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : m_Colliders) {
        ColliderState& s = *c->m_State;
        if (s.inWorld) {
            RemoveFromBullet(*s.object);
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
            RemoveFromBullet(*s.body);
        }
        s.inWorld = false;
        s.dirty = false;
        b->m_World = nullptr;
        b->m_Slot = -1;
        b->m_Colliders.clear();
        b->m_Followers.clear();
    }
}

// An infinite or NaN margin keeps the old value, and a negative one becomes 0.
void PhysicsWorld::SetLeafMargin(float margin) {
    // Leaves keep their size until they next move.
    m_LeafMargin = std::isfinite(margin) ? std::max(margin, 0.0f) : m_LeafMargin;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    m_Gravity = gravity;
    m_Bullet->world.setGravity(ToBt(gravity));
    // Bullet passes the new gravity only to awake bodies.
    for (Rigidbody* b : m_Bodies) {
        BodyState& s = *b->m_State;
        if (s.inWorld && s.useGravity && !s.kinematic) {
            // Stores the new gravity in a sleeping body without waking it.
            s.body->setGravity(ToBt(gravity));
        }
    }
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    // A layer outside 0 to 31 collides with everything. The test also keeps the array index and
    // the shift below in range.
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) {
        return true;
    }
    return ((m_LayerMasks[static_cast<std::size_t>(layerA)] >> static_cast<unsigned>(layerB)) & 1u) != 0;
}

std::uint32_t PhysicsWorld::CollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? m_LayerMasks[static_cast<std::size_t>(layer)] : 0xFFFFFFFFu;
}

void PhysicsWorld::SetLayersCollide(int layerA, int layerB, bool collide) {
    // A rule that already holds returns early, which saves the costly Refilter.
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32 ||
        LayersCollide(layerA, layerB) == collide) {
        return;
    }
    const auto a = static_cast<std::size_t>(layerA);
    const auto b = static_cast<std::size_t>(layerB);
    if (collide) {
        // Both rows are changed because LayersCollide reads only the first layer's row. For layers
        // 8 and 9, row 8 gets bit 9 and row 9 gets bit 8, so the answer is the same either way
        // round.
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
    for (Collider* c : m_Colliders) {
        ColliderState& s = *c->m_State;
        if (s.inWorld) {
            RemoveFromBullet(*s.object);
            AddToBullet(*s.object);
        }
    }
    for (Rigidbody* body : m_Bodies) {
        if (body->m_State->inWorld) {
            // Bodies are not taken out and added here as colliders are; they go through the dirty
            // list and the flush below.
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
    // These defaults also apply when the manifest has no physics section, so configuring from such
    // a manifest undoes earlier gravity and layer settings.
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
            // A ValueError knows nothing of the file, so it is thrown again with the file and
            // field it came from.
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
                // Naming the same layer twice clears its own bit, so its members ignore each
                // other. Pairs can only remove collisions; repeating one changes nothing.
                masks[ids[0]] &= ~(1u << ids[1]);
                masks[ids[1]] &= ~(1u << ids[0]);
            }
        }
    }
    // All checks on the manifest have passed by now, which is what lets a bad section leave the
    // world as it was.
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
    // Each registration gets a fresh serial, starting at 1, so a collider that left and came back
    // can be told from its earlier stay.
    c.m_Serial = ++m_NextSerial;
    c.m_Slot = static_cast<int>(m_Colliders.size());
    m_Colliders.push_back(&c);
    // The state outlives a removal and is used again when the component is registered anew.
    if (c.m_State == nullptr) {
        c.m_State = std::make_unique<ColliderState>();
    }
    c.m_State->kind = c.Kind();
    c.m_State->mover = c.IsMover();
    Place(c);
    if (c.IsMover()) {
        // A mover is an owner, so colliders below it that were placed earlier have to be placed
        // again to find it.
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
    // Both calls need the collider's present links, so they come before its world and slot are
    // cleared.
    Unplace(c);
    PurgePairs(c);
    const auto slot = static_cast<std::size_t>(c.m_Slot);
    // The last collider fills the gap: removing slot 1 of 4 moves the one in slot 3 there. When c
    // is itself the last, these lines assign it to itself, so c.m_Slot may be reset only
    // afterwards.
    m_Colliders[slot] = m_Colliders.back();
    m_Colliders[slot]->m_Slot = c.m_Slot;
    m_Colliders.pop_back();
    c.m_World = nullptr;
    c.m_Slot = -1;
    if (mover) {
        // Runs once c has left the registry. The colliders that reported to this mover still point
        // at its object, and that is how they are found.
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
    // The body is only marked here. Its colliders are looked up next, so that a single flush deals
    // with the body and its parts together.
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
        // A kinematic body without parts may still have a velocity waiting to be worked out, so it
        // is settled before the velocities are saved on the component.
        SettleVelocity(body);
        body.m_PendingVelocity = ToGlm(s.body->getLinearVelocity());
        body.m_PendingAngularVelocity = ToGlm(s.body->getAngularVelocity());
        RemoveFromBullet(*s.body);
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
    // The list holds plain pointers; an entry left behind would make the next flush work on a body
    // that is gone.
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
    // Takes the list out of m_Scratch, because ReplaceOwnedBy clears and refills that member. It
    // is swapped back, emptied, further down so that its memory is used again.
    former.swap(m_Scratch);
    for (Collider* c : former) {
        if (c->m_World == this) {
            // The body has already left the world and given up its parts, so Place looks for a new
            // home for each of them.
            Unplace(*c);
            Place(*c);
        }
    }
    former.clear();
    former.swap(m_Scratch);
    ReplaceOwnedBy(*owner, false);
    FlushDirtyBodies();
}

// Finds the colliders in two ways: on registering they do not know the new owner yet, so the
// object's hierarchy is searched; on removal their m_Owner still names it, so the registry is.
void PhysicsWorld::ReplaceOwnedBy(GameObject& owner, bool registering) {
    m_Scratch.clear();
    if (registering) {
        owner.GetComponentsInChildren(m_Scratch);
        std::erase_if(m_Scratch, [&](Collider* c) {
            // Leaves out colliders that are not registered here, and a mover on the owner object
            // itself, which is not below that owner.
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
    // Working on a local list keeps the loop independent of m_Scratch while Unplace and Place run.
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
        // A part's size belongs to the body's shape, so the body is brought up to date and not the
        // collider alone.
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

void PhysicsWorld::SceneLoaded() {
    FlushDirtyBodies();
    // Leaves that moved must be back in their proper place before the tree is optimised.
    SettleApart();
    for (btDbvt& tree : m_Bullet->broadphase.m_sets) {
        // Four passes for each leaf, so 100 leaves get 400; an empty tree gets none.
        tree.optimizeIncremental(4 * tree.m_leaves);
    }
    m_Bullet->apart.optimizeIncremental(4 * m_Bullet->apart.m_leaves);
}

void PhysicsWorld::KeepTreesBalanced() {
    for (std::size_t i = 0; i < 3; ++i) {
        btDbvt& tree = i < 2 ? m_Bullet->broadphase.m_sets[i] : m_Bullet->apart;
        // Leaves apart that moved go down their tree again only once something looks into it: until then
        // it is left untidied too.
        if (tree.m_leaves > 1 && (i < 2 || m_ApartStale.empty())) {
            // With 3 moves among 50 leaves this makes 4 passes, and it never makes more than one
            // for each leaf.
            tree.optimizeIncremental(std::min(m_LeafMoves[i] + 1, tree.m_leaves));
        }
        m_LeafMoves[i] = 0;
    }
}

void PhysicsWorld::PhysicsStep(float dt) {
    // As Bullet's step decides whether to save the kinematic state.
    m_StepSaves = !btFuzzyZero(dt);
    // The sync moves leaves, so it comes before the tidying that counts those moves, and both come
    // before Bullet reads the trees.
    SyncBeforeStep();
    KeepTreesBalanced();
    // Zero sub steps tells Bullet to advance once by exactly dt, without saving up time or
    // interpolating. With a dt of almost zero it makes no step.
    m_Bullet->world.stepSimulation(dt, 0, dt);
    // Poses go back to the objects before overlaps and contacts are worked out, so that those
    // describe the world after the step.
    WriteBackBodies();
    FindTriggerOverlaps();
    FindContacts();
}

} // namespace tw
