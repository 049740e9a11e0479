/*
 * Keeps each object's position, rotation and scale relative to its parent and works out world
 * values on demand from the parents above. A write first lets an owed pose settle, then stores the
 * local value, then calls Touch, which advances the shared clock and marks the world matrices from
 * there down as stale. World setters convert into the parent's space and store the local result.
 * The matrix is the only world value kept between calls.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tw {

// The rightmost factor turns first. A pitch of +90 points the forward axis straight down (-y).
// EulerFromQuat undoes exactly this order, so the two change together.
glm::quat QuatFromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 EulerFromQuat(glm::quat q) {
    // Inverse of QuatFromEuler (R = Ry * Rx * Rz), angles wrapped to [0, 360).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the sine just past 1, for which asin gives NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down, y and z turn about the same axis and only their combination
        // can be read, so z is given as 0: (90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
    }
    auto wrap = [](float radians) {
        float d = glm::degrees(radians);
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) {
            d += 360.0f;
        }
        // A tiny negative angle plus 360 rounds to 360 itself, which must read as 0.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

float YawDegrees(glm::quat q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    float d = glm::degrees(std::atan2(f.x, f.z));
    if (d < 0.0f) {
        d += 360.0f;
    }
    return d >= 360.0f ? 0.0f : d;
}

Transform::Transform(GameObject& owner) : m_Owner(owner), m_Version(++s_Clock) {}

// Only this transform's version moves; ChangedSince finds the change from below by walking up the
// parents.
void Transform::Touch() {
    m_Version = ++s_Clock;
    MarkWorldStale();
}

void Transform::MarkWorldStale() {
    if (m_WorldStale) {
        return;
    }
    m_WorldStale = true;
    if (!m_FreshBelow) {
        return;
    }
    m_FreshBelow = false;
    for (Transform* child : m_Children) {
        child->MarkWorldStale();
    }
}

// Here and in the setters below, the owed pose is settled before the write; settled later, it
// would overwrite the new value.
void Transform::SetLocalPosition(glm::vec3 p) {
    SettlePose();
    m_LocalPosition = p;
    Touch();
}
void Transform::SetLocalRotation(glm::quat r) {
    SettlePose();
    m_LocalRotation = glm::normalize(r);
    Touch();
}
void Transform::SetLocalScale(glm::vec3 s) {
    SettlePose();
    m_LocalScale = s;
    Touch();
}
void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    SettlePose();
    m_LocalRotation = QuatFromEuler(degrees);
    Touch();
}
glm::vec3 Transform::LocalEulerAngles() const {
    SettlePose();
    return EulerFromQuat(m_LocalRotation);
}

const glm::mat4& Transform::WorldMatrix() const {
    SettlePose();
    if (!m_WorldStale) {
        return m_World;
    }
    // translate * rotate * scale, and the parent's matrix times it, written out for affine matrices: the
    // products' zero terms left out, the other sums in the same order.
    const glm::mat3 r = glm::mat3_cast(m_LocalRotation);
    const glm::vec3 x = r[0] * m_LocalScale.x;
    const glm::vec3 y = r[1] * m_LocalScale.y;
    const glm::vec3 z = r[2] * m_LocalScale.z;
    const glm::vec3& p = m_LocalPosition;
    if (m_Parent == nullptr) {
        m_World = glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f), glm::vec4(p, 1.0f));
    } else {
        const glm::mat4& w = m_Parent->WorldMatrix();
        m_World[0] = w[0] * x.x + w[1] * x.y + w[2] * x.z;
        m_World[1] = w[0] * y.x + w[1] * y.y + w[2] * y.z;
        m_World[2] = w[0] * z.x + w[1] * z.y + w[2] * z.z;
        m_World[3] = w[0] * p.x + w[1] * p.y + w[2] * p.z + w[3];
    }
    m_WorldStale = !m_Owner.ActiveInHierarchy(); // an inactive object's matrix is not kept
    // Without this mark a later change of the parent would stop in MarkWorldStale before reaching
    // this child, and the old matrix would still be returned.
    if (!m_WorldStale && m_Parent != nullptr) {
        m_Parent->m_FreshBelow = true;
    }
    return m_World;
}

glm::mat4 Transform::WorldToLocal() const {
    return glm::inverse(LocalToWorld());
}

glm::quat Transform::DeepRotation() const {
    SettlePose();
    return m_Parent != nullptr ? m_Parent->DeepRotation() * m_LocalRotation : m_LocalRotation;
}

// Multiplies the scales axis by axis and ignores rotations: under a parent scaled (2, 1, 1), a
// child of scale 1 turned 90 degrees about z reports (2, 1, 1), though its own x axis is not
// stretched.
glm::vec3 Transform::LossyScale() const {
    SettlePose();
    return m_Parent != nullptr ? m_Parent->LossyScale() * m_LocalScale : m_LocalScale;
}

void Transform::SetPosition(glm::vec3 p) {
    SettlePose();
    m_LocalPosition = m_Parent != nullptr ? m_Parent->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(glm::quat r) {
    SettlePose();
    m_LocalRotation = glm::normalize(m_Parent != nullptr ? glm::inverse(m_Parent->Rotation()) * r : r);
    Touch();
}

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat r) {
    SettlePose();
    // One change, not two: the rotation's local value does not depend on the position's.
    m_LocalPosition = m_Parent != nullptr ? m_Parent->InverseTransformPoint(p) : p;
    m_LocalRotation = glm::normalize(m_Parent != nullptr ? glm::inverse(m_Parent->Rotation()) * r : r);
    Touch();
}

glm::vec3 Transform::EulerAngles() const {
    return EulerFromQuat(Rotation());
}
void Transform::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(QuatFromEuler(degrees));
}

glm::vec3 Transform::Forward() const {
    return Rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Right() const {
    return Rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::Up() const {
    return Rotation() * glm::vec3(0, 1, 0);
}

// Undoes TransformPoint from the root down: translation, then rotation, then scale. For a root at
// (10, 0, 0) with scale 2 and no rotation, the world point (14, 0, 0) becomes (2, 0, 0). An axis
// scaled to 0 has no inverse and gives 0.
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    SettlePose();
    glm::vec3 p = m_Parent != nullptr ? m_Parent->InverseTransformPoint(world) : world;
    p = glm::inverse(m_LocalRotation) * (p - m_LocalPosition);
    return {m_LocalScale.x != 0.0f ? p.x / m_LocalScale.x : 0.0f,
            m_LocalScale.y != 0.0f ? p.y / m_LocalScale.y : 0.0f,
            m_LocalScale.z != 0.0f ? p.z / m_LocalScale.z : 0.0f};
}

glm::vec3 Transform::TransformDirection(glm::vec3 local) const {
    return Rotation() * local;
}
glm::vec3 Transform::InverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(Rotation()) * world;
}

void Transform::Translate(glm::vec3 worldDelta) {
    SetPosition(Position() + worldDelta);
}

// The new turn multiplies on the right, which puts it in the object's own axes; normalising keeps
// rounding from building up over many calls.
void Transform::Rotate(glm::vec3 eulerDegrees) {
    SettlePose();
    m_LocalRotation = glm::normalize(m_LocalRotation * QuatFromEuler(eulerDegrees));
    Touch();
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
    const glm::vec3 dir = worldTarget - Position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) {
        return;
    }
    // quatLookAtLH builds a rotation whose +z looks along dir, which is our forward.
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::Unlink() {
    if (m_Parent == nullptr) {
        return;
    }
    auto& siblings = m_Parent->m_Children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_Parent = nullptr;
    Touch();
}

void Transform::DetachFromParent() {
    Unlink();
    m_Owner.RefreshActivity();
}

// Refuses a parent at or below this transform, which would close a loop that the walks up the
// parents never leave.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_Parent || parent == this || (parent != nullptr && parent->IsChildOf(*this))) {
        return;
    }
    const bool wasActive = m_Owner.ActiveInHierarchy();
    // These walk the old parents, so they are read before Unlink.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    Unlink();
    m_Parent = parent;
    if (parent != nullptr) {
        parent->m_Children.push_back(this);
    }
    m_Owner.GetScene().CountParentChange();
    m_Owner.RefreshActivity();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 parentScale = parent != nullptr ? parent->LossyScale() : glm::vec3(1.0f);
        // A world scale of 3 under a parent of scale 2 becomes 1.5; an axis where the parent's
        // scale is 0 keeps the world value. The field is written directly, so the Touch below
        // covers it.
        m_LocalScale = {parentScale.x != 0.0f ? worldScale.x / parentScale.x : worldScale.x,
                        parentScale.y != 0.0f ? worldScale.y / parentScale.y : worldScale.y,
                        parentScale.z != 0.0f ? worldScale.z / parentScale.z : worldScale.z};
    }
    Touch();
    m_Owner.HierarchyActivityChanged(wasActive);
}

std::size_t Transform::SiblingIndex() const {
    if (m_Parent == nullptr) {
        return 0;
    }
    const auto& s = m_Parent->m_Children;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts the list without this transform: the first of four children moved to 2 ends up
// third, and an index past the end puts it last. There is no Touch, since sibling order does not
// affect a pose.
void Transform::SetSiblingIndex(std::size_t index) {
    if (m_Parent == nullptr) {
        return;
    }
    auto& s = m_Parent->m_Children;
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(SiblingIndex()));
    index = std::min(index, s.size());
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), this);
}

// Follows the first child of each name and never goes back to try another of the same name. Empty
// parts and "." are skipped, so an empty path returns this transform and a leading '/' changes
// nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".") {
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* child : current->m_Children) {
            if (child->m_Owner.Name() == name) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->m_Parent != nullptr) {
        t = t->m_Parent;
    }
    return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->m_Parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace tw
