#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/physics/PairTable.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class btCollisionObject;
class btRigidBody;
class btVector3;
struct btDbvtAabbMm;
struct btDbvtProxy;
struct btDbvtAabbMm;

namespace tw {

class CharacterMover;
class Collider;
class ContentLibrary;
class LayerTable;
class Rigidbody;
struct Volume;

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// The engine's physics, on Bullet. One per engine: create it, engine.AddSystem(world), and keep it alive
// until the engine is gone, or engine.RemoveSystem(world) before destroying it (the components then carry
// on without physics). Colliders, rigid bodies and movers find it through Engine::FindSystem<PhysicsWorld>()
// when they are enabled; those enabled while no world was added stay out of physics.
//
// A physics step (PhysicsStep, after the components' FixedUpdate) places every collider where its object
// now is, steps the Bullet world once by dt, writes the poses of dynamic bodies back to their objects,
// and then works out which colliders overlap. DeliverPhysicsEvents then sends the reports, in this order:
// trigger left, trigger entered, contact ended, contact began; within each, sorted by the pair's collider
// handle indices. Queries (OverlapSphere, Raycast) see the colliders where the last step, the last Move or
// a size setter (SetRadius, SetSize) put them. Nothing of this depends on how the broad phase keeps its
// leaves: a collider or body is moved there only when its bounds leave its fattened leaf (LeafMargin), and
// Bullet solves the touching contacts in an order of our own.
//
// Trigger rule. A trigger overlaps another collider (trigger or solid, mover capsules included) when their
// volumes touch and their layers collide. When an overlap starts, OnTriggerEnter(other) goes to every
// active and enabled component of the collider's object and, when the collider reports to an owner above
// it (the nearest object with a Rigidbody or a CharacterMover, see Collider::ReportingOwner), to that
// owner's components too; the same happens for the other side with the roles swapped, so two triggers
// each get the other. The trigger's side is told first (the lower handle first for two triggers). When
// the overlap ends, OnTriggerExit goes to the same components. Each overlap starts and ends once: an
// object with two colliders in one trigger has two overlaps. Colliders of the same object, or reporting
// to the same owner, never overlap each other.
//
// Removal ends overlaps silently. A collider that leaves the world (disabled component, deactivated or
// destroyed object) takes its overlaps and contacts with it: neither its own side nor the other side gets
// a left or ended report, as when a crop or an enemy disappears; the game drops such entries lazily. If it
// comes back while still overlapping, a new enter is reported. Reports still pending for a collider that
// a callback removed are dropped, and no report reaches a destroyed or inactive component.
//
// Contacts. Solid colliders report OnCollisionEnter/Exit(Collision) when they touch and at least one of
// them is a dynamic body, to the same components as trigger reports.
//
// Layers. Every pair of layers collides unless the content's manifest says otherwise:
//   "physics": { "ignore": [["Pickup", "Pickup"], ["Player", "Enemy"]], "gravity": [0, -9.81, 0] }
// A rigid body meets other solid colliders by its own object's layer; trigger overlaps and queries use
// each collider's own object's layer.
class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void PhysicsStep(float dt) override;
    void DeliverPhysicsEvents() override;
    // Tidies the broad phase trees after a scene load (a few cheap incremental passes) for shorter queries.
    void SceneLoaded() override;

    glm::vec3 Gravity() const { return m_Gravity; }
    void SetGravity(glm::vec3 gravity);

    // Reads the manifest's optional "physics" section (layer pairs that ignore each other, gravity); without
    // one every pair collides and gravity is (0, -9.81, 0). Unknown keys and layer names are scene data
    // errors, and a bad section changes nothing.
    void ConfigureFromManifest(const Json& manifest, const LayerTable& layers,
                               const std::string& fileLabel = "game.json");
    // The same from a loaded content library's game.json.
    void ConfigureFromContent(const ContentLibrary& content);
    void SetLayersCollide(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;
    // The layers that layer collides with, one bit each.
    std::uint32_t CollisionMask(int layer) const;

    // Every collider on a layer of layerMask whose volume touches the sphere, triggers too unless asked
    // not to, sorted by handle index. Fills out (cleared first) and returns its size. A body's colliders
    // count one by one.
    int OverlapSphere(glm::vec3 centre, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                      bool includeTriggers = true);
    // The nearest collider on a layer of layerMask that the ray from origin along direction meets within
    // maxDistance.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask,
                 RaycastHit& hit, bool includeTriggers = true);

    // How far a moving collider's or body's broad phase leaf reaches beyond its bounds at least (a large one
    // by a quarter of its size): it is moved in the broad phase only when its bounds leave the leaf, so a
    // wider leaf means fewer moves for walkers but more pairs for the broad phase to hold. Nothing the game
    // sees depends on it. Default 0.5.
    float LeafMargin() const { return m_LeafMargin; }
    void SetLeafMargin(float margin);

    std::size_t ColliderCount() const { return m_Colliders.size(); }
    std::size_t BodyCount() const { return m_Bodies.size(); }
    std::size_t TriggerOverlapCount() const { return m_Triggers.Size(); }
    std::size_t ContactCount() const { return m_Contacts.Size(); }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterMover;
    struct Bullet;
    struct DynamicsWorld;
    struct PairFilter;
    struct SweepCallback;

    struct Pair {
        std::uint64_t key = 0; // lower handle index in the high half
        Collider* a = nullptr;
        Collider* b = nullptr;
        std::uint32_t order = 0; // when found; for contacts also the index of its ContactData
        bool bFirst = false;     // b is the trigger and a is not: b's side hears first
    };
    struct ContactData {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};           // from b towards a
        glm::vec3 relativeVelocity{0.0f}; // b's velocity minus a's
    };
    struct Tracked {
        Collider* a = nullptr;
        Collider* b = nullptr;
        bool bFirst = false;
        ContactData data; // contacts: what its latest point said
    };
    struct Report {
        Ref<Collider> a;
        Ref<Collider> b;
        std::uint32_t serialA = 0;
        std::uint32_t serialB = 0;
        bool bFirst = false;
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};
        glm::vec3 relativeVelocity{0.0f};
    };
    struct SweepHit {
        float fraction = 1.0f;
        glm::vec3 normal{0.0f};
        glm::vec3 point{0.0f};
        Collider* collider = nullptr;
    };

    // Registration, called by the components.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool dying = false);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body, bool dying = false);
    void ResizeCollider(Collider& c);
    void ReplaceCollider(Collider& c);
    void RebuildBody(Rigidbody& body);
    void ApplyBodySettings(Rigidbody& body);
    void Refilter();

    // Placement in the Bullet world.
    void Place(Collider& c);
    void Unplace(Collider& c);
    void ReplaceOwnedBy(GameObject& owner, bool registering);
    Rigidbody* FindBody(const Collider& c) const;
    GameObject* FindOwner(const Collider& c) const;
    // Recomputes the world volume from the object's transform; says whether it moved (1) or resized (2).
    int UpdateVolume(Collider& c);
    void PlaceStandalone(Collider& c, bool adding);
    // Into and out of Bullet's world. Each broad phase leaf carries, in its filter fields, the layers it
    // may form pairs by and the layers it may form pairs with (a body: its own and its parts'; a body
    // without parts none), and the world counts the leaves of each layer in its trees.
    void AddToBullet(btCollisionObject& o);
    void AddToBullet(btRigidBody& body);
    void RemoveFromBullet(btCollisionObject& o);
    void RemoveFromBullet(btRigidBody& body);
    void Enlist(btCollisionObject& o);
    void Discharge(btCollisionObject& o);
    void CountLayers(std::uint32_t layers, std::size_t tree, int delta);
    void CountOpen(std::uint32_t layers, int delta);
    static bool& Apart(const btCollisionObject& o);
    static bool& ApartStale(const btCollisionObject& o);
    static bool& Inert(const btCollisionObject& o);
    // Takes every leaf of the tree apart that moved since down the tree again, before anything reads the
    // tree's shape.
    void SettleApart() const;
    // Calls f with every leaf touching the box, in every tree holding a leaf of one of the layers.
    template <class F> void ForEachLeaf(const btDbvtAabbMm& box, std::uint32_t layers, F&& f) const;
    void AddLeafPair(btDbvtProxy& a, btDbvtProxy& b);
    // New bounds for a broad phase proxy (grown by the contact threshold); its leaf moves only when they
    // leave it.
    void MoveProxy(btDbvtProxy& proxy, const btVector3& low, const btVector3& high);
    // MoveProxy's part for a leaf it has left: bounds are its exact new ones, travel its step's.
    [[gnu::noinline]] void MoveLeaf(btDbvtProxy& proxy, const btDbvtAabbMm& exact, const btVector3& travel);
    // The bounds of a body from its shape where Bullet has put it, as Bullet's own update would work them
    // out.
    void MoveBodyProxy(btRigidBody& body);
    // For Bullet's step: the bounds of every body that moves (colliders get theirs as they move).
    void UpdateBodyProxies();
    // Bullet's saving of the kinematic bodies' state at the start of its step (their velocities from the
    // change of pose), for those with parts; SettleVelocity does it for a body without, when its velocity
    // is read.
    void SaveKinematicStates(float dt);
    void SettleVelocity(const Rigidbody& body);
    void FlushDirtyBodies();
    void MarkDirty(Rigidbody& body);
    // A leaf moved in place goes down the tree again from the top, the nearer way at each fork; a file of
    // walkers, all in a line, makes such a tree ever deeper. Each step tidies each tree by as many of
    // Bullet's incremental passes as leaves moved in it (and one more).
    void KeepTreesBalanced();

    // The step.
    void SyncBeforeStep();
    // UpdateVolume for the step's sync, told without walking the parents (0) for a collider that stood
    // still at the last step and whose object's world matrix was kept since.
    int SyncVolume(Collider& c);
    void WriteBackBodies();
    void FindTriggerOverlaps();
    void FindContacts();
    void AddTriggerPair(Collider& a, Collider& b);
    // Adds the pair to this round's overlaps when the two overlap: worked out from their volumes, or, when
    // neither changed since the last round, as the last round found.
    void FindTriggerPair(Collider& a, Collider& b);
    void PurgePairs(const Collider& c);
    // Compares the pairs found this step (m_NewPairs) with those of the last one: reports the ended and then
    // the begun ones, each sorted by key, and keeps the found ones for the next step. Only the changes get
    // sorted. With contacts, each pair keeps what its latest point said.
    template <class Emit> void Track(PairTable<Tracked>& table, bool contacts, Emit report);
    void Deliver(const Report& r, bool trigger, bool enter);
    void DeliverSide(Collider& self, Collider& other, const Report& r, bool trigger, bool enter, bool isB);
    bool Alive(const Ref<Collider>& ref, std::uint32_t serial) const;

    // Pair rules and queries, for Bullet's callbacks.
    bool WantsPair(const btCollisionObject* a, const btCollisionObject* b) const;
    // A move first gathers, with one broad phase query over everything it may reach, the solid colliders
    // it may meet; each sweep then runs Bullet's convex cast against those its swept volume touches.
    void GatherMoveCandidates(const CharacterMover& mover, glm::vec3 min, glm::vec3 max);
    bool Sweep(const CharacterMover& mover, glm::vec3 from, glm::vec3 to, SweepHit& hit);
    void AfterMove(CharacterMover& mover, glm::vec3 capsuleCentre);
    void RefreshMover(CharacterMover& mover);
    bool Accepts(const Collider& c, std::uint32_t layerMask, bool includeTriggers) const;
    glm::vec3 VelocityOf(const btCollisionObject* o) const;

    std::unique_ptr<Bullet> m_Bullet;
    glm::vec3 m_Gravity{0.0f, -9.81f, 0.0f};
    float m_LeafMargin = 0.5f;
    std::uint64_t m_KinematicSaves = 0; // Bullet steps that saved the kinematic bodies' state
    float m_SaveStep = 0.0f;            // the time step of the last one
    bool m_StepSaves = true;            // the step under way saves it (not with a time step of zero)
    std::array<int, 3> m_LeafMoves{};   // since the last tidying: Bullet's two trees, the one apart
    // Leaves of each layer in Bullet's trees ([0]) and in the tree apart ([1]), and which layers have any.
    std::array<std::array<int, 32>, 2> m_LayerLeaves{};
    std::array<std::uint32_t, 2> m_TreeLayers{};
    std::array<std::uint32_t, 32> m_LayerMasks{};
    // Leaves of each layer, in any tree, that are not inert (triggers and dynamic bodies' leaves), and which
    // layers have any: an inert leaf can form pairs with these only.
    std::array<int, 32> m_OpenLeaves{};
    std::uint32_t m_OpenLayers = 0;
    // Leaves of the tree apart moved since it was last settled (their leaf volumes already new).
    mutable std::vector<btDbvtProxy*> m_ApartStale;
    std::uint32_t m_NextSerial = 0;
    std::vector<Collider*> m_Colliders;
    std::vector<Rigidbody*> m_Bodies;
    std::vector<Rigidbody*> m_DirtyBodies;
    std::vector<Collider*> m_Replace;
    std::vector<Collider*> m_Scratch;
    // Overlaps and contacts of the last step; the next step compares against them.
    PairTable<Tracked> m_Triggers;
    PairTable<Tracked> m_Contacts;
    std::uint32_t m_Stamp = 0;
    std::uint64_t m_OverlapRound = 0; // FindTriggerOverlaps calls done
    std::vector<Pair> m_NewPairs;
    std::vector<ContactData> m_NewContactData; // of m_NewPairs, by Pair::order
    std::vector<Pair> m_Began;
    std::vector<std::pair<std::uint64_t, Tracked>> m_Ended;
    std::uint32_t m_PairOrder = 0;
    std::vector<Report> m_TriggerExits;
    std::vector<Report> m_TriggerEnters;
    std::vector<Report> m_ContactEnds;
    std::vector<Report> m_ContactBegins;
    std::vector<Ref<Component>> m_Recipients;
    std::vector<btCollisionObject*> m_MoveCandidates;
};

} // namespace tw
