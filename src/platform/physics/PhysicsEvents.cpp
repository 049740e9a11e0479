/*
 * Turns the reports queued by the physics step into component callbacks, exits before enters and
 * triggers before contacts. For each report both colliders' objects hear in turn, through a list
 * of component references that is filled anew for each side. A callback may remove the very
 * colliders being reported, so their serials are checked before each side and again before each
 * component.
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

// The pointer alone is not enough: a collider that still exists but has another serial, world or
// no placement is not the one the report was made for.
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
    // The first side's callbacks may have removed either collider, so first and second must not be
    // used again until both are checked.
    if (Alive(r.a, r.serialA) && Alive(r.b, r.serialB)) {
        DeliverSide(*second, *first, r, trigger, enter, !bFirst);
    }
}

void PhysicsWorld::DeliverSide(Collider& self, Collider& other, const Report& r, bool trigger, bool enter,
                               bool isB) {
    // References are collected before any callback runs, since a callback may change the object's
    // component list while it is being walked.
    m_Recipients.clear();
    GameObject& object = self.GetGameObject();
    for (const auto& component : object.Components()) {
        m_Recipients.emplace_back(component.get());
    }
    // The owner's components hear after those of the collider's own object; the comparison keeps a
    // single object from hearing twice.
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
        // The report is stored as side a sees it, so side b gets both vectors negated and each
        // receiver finds the normal pointing towards itself.
        collision.normal = isB ? -r.normal : r.normal;
        collision.relativeVelocity = isB ? -r.relativeVelocity : r.relativeVelocity;
    }
    for (std::size_t i = 0; i < m_Recipients.size(); ++i) {
        Component* c = m_Recipients[i].Get();
        if (c == nullptr || !c->IsActiveAndEnabled()) {
            continue;
        }
        // The collision holds plain pointers to both colliders, so once either is gone the
        // remaining recipients hear nothing.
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

} // namespace tw
