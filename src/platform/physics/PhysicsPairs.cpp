/*
 * Turns what Bullet finds in a step into ordered contact manifolds, simulation islands and lists
 * of trigger and contact reports. The two finders, one for trigger overlaps and one for contacts,
 * gather this round's pairs, and Track compares them with a table of the pairs already known and
 * reports what began and what ended. Both finders refill the same pair list and order counter and
 * advance the same stamp, so one has to finish before the other starts. Sorting by handles and
 * keys keeps the order of manifolds and reports free of the order in which Bullet or the tables
 * hold them.
 */
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/physics/Rigidbody.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw {

namespace {

// The defaulted comparison goes through the fields as declared, so their order here is the sort
// order: {3, 7, 0, 1} comes before {3, 7, 1, 0}, and both before {3, 8, 0, 0}.
struct ManifoldKey {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    int lowPart = 0;
    int highPart = 0;
    auto operator<=>(const ManifoldKey&) const = default;
};

// By the two objects' handles, then (two compound bodies keep one manifold per pair of parts) by the parts
// its first point is on.
ManifoldKey KeyOf(const btPersistentManifold& m) {
    const std::uint32_t a = StableId(m.getBody0());
    const std::uint32_t b = StableId(m.getBody1());
    // Reads point 0, so the manifold must have a contact; Arrange sorts just the ones its
    // partition found to have some.
    const btManifoldPoint& p = m.getContactPoint(0);
    // The parts change places along with the ids, so the key is the same whichever body Bullet put
    // first: ids 7 and 3 with parts 1 and 0 give {3, 7, 0, 1}.
    if (a <= b) {
        return {a, b, p.m_index0, p.m_index1};
    }
    return {b, a, p.m_index1, p.m_index0};
}

} // namespace

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
    // While Bullet's narrow phase adds and drops manifolds there is no valid front group. No index
    // is below -1, so releaseManifold leaves the count alone until Arrange sets it again.
    m_Touching = -1;
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    Arrange();
}

// Puts the manifolds with contacts in front, sorted by key, and the empty ones behind them in no
// particular order; m_Touching is the size of the front group.
void Dispatcher::Arrange() {
    const int count = m_manifoldsPtr.size();
    if (count == 0) {
        m_Touching = 0;
        return;
    }
    btPersistentManifold** first = &m_manifoldsPtr[0];
    btPersistentManifold** touching = std::partition(
        first, first + count, [](const btPersistentManifold* m) { return m->getNumContacts() > 0; });
    std::sort(first, touching, [](const btPersistentManifold* x, const btPersistentManifold* y) {
        return KeyOf(*x) < KeyOf(*y);
    });
    // m_index1a is a manifold's own place in the array, which releaseManifold starts from.
    // Everything may have moved, so the empty ones are numbered anew too.
    for (int i = 0; i < count; ++i) {
        m_manifoldsPtr[i]->m_index1a = i;
    }
    m_Touching = static_cast<int>(touching - first);
}

void Dispatcher::releaseManifold(btPersistentManifold* manifold) {
    // Bullet's own removal swaps the last manifold into the gap; keep the order by closing the gap instead.
    const int at = manifold->m_index1a;
    const int last = m_manifoldsPtr.size() - 1;
    for (int i = at; i < last; ++i) {
        m_manifoldsPtr[i] = m_manifoldsPtr[i + 1];
        m_manifoldsPtr[i]->m_index1a = i;
    }
    // With the manifold last, Bullet's swap exchanges it with itself and the others stay in order.
    // Releasing B from A B C D leaves A C D, and if three were touching, B among them, two remain.
    m_manifoldsPtr[last] = manifold;
    manifold->m_index1a = last;
    if (at < m_Touching) {
        --m_Touching;
    }
    btCollisionDispatcher::releaseManifold(manifold);
}

// Numbers the objects that can be pushed from 0 up, unites the numbers of those that touch or are
// constrained together, and lets Bullet write the resulting islands back.
void PhysicsWorld::DynamicsWorld::calculateSimulationIslands() {
    btSimulationIslandManager& islands = *getSimulationIslandManager();
    int index = 0;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!o->isStaticOrKinematicObject()) {
            o->setIslandTag(index++);
        }
        o->setCompanionId(-1);
        o->setHitFraction(1.0f);
    }
    islands.initUnionFind(index);
    btUnionFind& sets = islands.getUnionFind();
    auto join = [&](const btCollisionObject* a, const btCollisionObject* b) {
        // Static and kinematic objects don't merge islands, and they got no number above. Two
        // boxes on one static floor therefore stay in separate islands unless they touch each
        // other or are linked some other way.
        if (a != nullptr && b != nullptr && a->mergesSimulationIslands() && b->mergesSimulationIslands()) {
            sets.unite(a->getIslandTag(), b->getIslandTag());
        }
    };
    btDispatcher& dispatcher = *getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        join(m->getBody0(), m->getBody1());
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        join(m_predictiveManifolds[i]->getBody0(), m_predictiveManifolds[i]->getBody1());
    }
    for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint& c = *m_constraints[i];
        const btRigidBody& a = c.getRigidBodyA();
        const btRigidBody& b = c.getRigidBodyB();
        if (c.isEnabled() && !a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject()) {
            sets.unite(a.getIslandTag(), b.getIslandTag());
        }
    }
    // Has to come after every union. Bullet counts the movable objects again in array order to
    // look up their sets, so the numbering above must follow that same order.
    islands.storeIslandActivationState(this);
}

void PhysicsWorld::FindTriggerPair(Collider& a, Collider& b) {
    const ColliderState& sa = *a.m_State;
    const ColliderState& sb = *b.m_State;
    // A change stores the number of rounds done so far. With 5 done it stores 5, which is not
    // below 5, so the next round tests the pair in full; after that the count is 6 and the old
    // answer serves.
    if (sa.volumeRound < m_OverlapRound && sb.volumeRound < m_OverlapRound) {
        // Neither changed nor entered since before the last round: as that round found (the table keeps
        // exactly the overlaps it found). One found then is marked found again here, for the round's
        // Track, which would find it in the table and do just that.
        const bool ordered = a.HandleIndex() < b.HandleIndex();
        if (auto* slot = m_Triggers.Find(ordered ? PairKey(a, b) : PairKey(b, a))) {
            // Track raises m_Stamp before it compares, so the value it will look for is one ahead
            // of the present one.
            slot->stamp = m_Stamp + 1;
        }
        return;
    }
    if (LayersCollide(sa.layer, sb.layer) && Overlaps(sa.volume, sb.volume)) {
        AddTriggerPair(a, b);
    }
}

void PhysicsWorld::AddTriggerPair(Collider& a, Collider& b) {
    Pair p;
    const bool ordered = a.HandleIndex() < b.HandleIndex();
    p.a = ordered ? &a : &b;
    p.b = ordered ? &b : &a;
    p.key = PairKey(*p.a, *p.b);
    p.order = m_PairOrder++;
    // Set when b alone is the trigger; with two triggers, or with a as the trigger, it stays
    // false.
    p.bFirst = !p.a->m_State->trigger && p.b->m_State->trigger;
    m_NewPairs.push_back(p);
}

// Stamps the table entries found again, takes out those left with an older stamp, then adds the
// new ones. Ends are reported before beginnings. With contacts set, a pair's order is its index
// into m_NewContactData, so the caller must fill both lists in step.
template <class Emit> void PhysicsWorld::Track(PairTable<Tracked>& table, bool contacts, Emit report) {
    ++m_Stamp;
    m_Began.clear();
    for (const Pair& p : m_NewPairs) {
        if (auto* slot = table.Find(p.key)) {
            // A pair can turn up several times in a round, once per contact point. The first one
            // refreshes the data and later ones are passed over: found at orders 4 and 9, it keeps
            // the data of 4.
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
            // Entries are copied out because the removal below drops them from the table before
            // they are reported.
            m_Ended.emplace_back(slot.key, slot.entry);
        }
    }
    if (!m_Ended.empty()) {
        table.RemoveIf([&](const auto& slot) { return slot.stamp != m_Stamp; });
    }
    std::sort(m_Ended.begin(), m_Ended.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Ties go by order, so unique keeps the first find of each new pair, the same choice as for
    // pairs already in the table.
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
        // A trigger's own object is the only one without contact response (see PlaceStandalone): a pair
        // with neither is passed over without looking at the colliders.
        if (((oa->getCollisionFlags() | ob->getCollisionFlags()) &
             btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0) {
            continue;
        }
        Collider* ca = ColliderOf(oa);
        Collider* cb = ColliderOf(ob);
        const bool ta = ca != nullptr && ca->m_State->trigger;
        const bool tb = cb != nullptr && cb->m_State->trigger;
        if (!ta && !tb) {
            continue;
        }
        if (ca != nullptr && cb != nullptr) {
            FindTriggerPair(*ca, *cb);
            continue;
        }
        Collider& trigger = ta ? *ca : *cb;
        const Rigidbody* body = BodyOf(ta ? ob : oa);
        if (body == nullptr) {
            continue;
        }
        // Bullet holds one pair for the whole body, but overlaps are kept per part: a trigger
        // meeting a body of three parts can give up to three pairs.
        for (Collider* part : body->m_Colliders) {
            FindTriggerPair(trigger, *part);
        }
    }
    // Raised after the last pair is tested: any earlier, and a volume changed since the previous
    // round would pass for unchanged.
    ++m_OverlapRound;
    Track(m_Triggers, false, [&](const Tracked& p, bool entered) {
        Report r{Ref<Collider>(p.a), Ref<Collider>(p.b), p.a->m_Serial, p.b->m_Serial, p.bFirst, {}, {}, {}};
        (entered ? m_TriggerEnters : m_TriggerExits).push_back(r);
    });
}

// A dynamic body answers with its saved preStepVelocity, as the solver alters the current one
// during a step. Anything that is neither a body nor a mover counts as standing still.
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
        // Goes by points, not manifolds, since the points of one manifold may lie on different
        // parts of a compound body and so belong to different collider pairs.
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet also keeps points whose surfaces are still a little apart; those beyond the
            // limit are not contacts yet.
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
            // Whichever way the pair was ordered, the normal points from b to a and the velocity
            // is b's minus a's. With a moving at 2 along x and b at rest, it is -2 along x.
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

// Drops the pairs without reporting an end. Track's callbacks read through the stored pointers, so
// a collider's pairs must be gone before the collider itself is.
void PhysicsWorld::PurgePairs(const Collider& c) {
    auto involves = [&](const auto& slot) { return slot.entry.a == &c || slot.entry.b == &c; };
    m_Triggers.RemoveIf(involves);
    m_Contacts.RemoveIf(involves);
}

bool PhysicsWorld::WantsPair(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Side {
        const GameObject* group = nullptr;
        int layer = 0;
        bool trigger = false;
        bool dynamic = false;
        bool body = false;
        bool empty = false;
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
            // A body without parts (the kinematic one that keeps what a character's range volume touches to
            // itself, a thrown axe's) has nothing to touch or overlap anything with.
            s.empty = r->m_Colliders.empty();
        }
        return s;
    };
    const Side sa = describe(a);
    const Side sb = describe(b);
    // An object that is neither collider nor body has no group and pairs with nothing, and things
    // of the same group don't pair with each other.
    if (sa.group == nullptr || sb.group == nullptr || sa.group == sb.group || sa.empty || sb.empty) {
        return false;
    }
    if (sa.trigger || sb.trigger) {
        if (!sa.body && !sb.body) {
            return LayersCollide(sa.layer, sb.layer);
        }
        // Against a body the parts are checked one by one, each on its own layer: the pair is kept only if
        // one of them may overlap the trigger. Parts come and go, and change layers, only through a rebuild
        // of the body, which forms its pairs afresh.
        const Rigidbody* body = BodyOf(sa.body ? a : b);
        const int layer = sa.body ? sb.layer : sa.layer;
        if (body != nullptr) {
            for (const Collider* part : body->m_Colliders) {
                if (LayersCollide(layer, part->m_State->layer)) {
                    return true;
                }
            }
        }
        return false;
    }
    if (!sa.dynamic && !sb.dynamic) {
        return false; // movers and static colliders meet through sweeps, not contacts
    }
    // With no trigger involved, a body counts by its own layer and not by those of its parts.
    return LayersCollide(sa.layer, sb.layer);
}

} // namespace tw
