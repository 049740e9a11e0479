#pragma once

#include "platform/memory/BlockAllocator.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace tw {

class GameObject;

// The bits of a vector or a rotation, for comparisons to the bit (a -0 is not +0, a NaN is itself).
template <class T> std::array<std::uint32_t, sizeof(T) / 4> BitsOf(const T& v) {
    return std::bit_cast<std::array<std::uint32_t, sizeof(T) / 4>>(v);
}

// Something that has worked out a pose for some transforms but not yet written it (an animator: most frames
// nothing reads most parts, headless nothing draws them). A transform it marks has it write the pose first
// whenever its own pose is read or written, or a pose below it worked out; SettlePose writes it and clears
// every mark it made. A source keeps its marks on every transform it owes a pose; a transform holds one
// mark, so a source marking a transform another marked has the other settle first.
class PoseSource {
public:
    virtual void SettlePose() = 0;

protected:
    ~PoseSource() = default;
};

// Position, rotation and scale of a scene object, relative to its parent.
// World axes: y up, x right, z forward; yaw 0 faces +z and yaw 90 faces +x.
class Transform {
public:
    explicit Transform(GameObject& owner);

    GameObject& GetGameObject() const { return m_Owner; }

    glm::vec3 LocalPosition() const {
        SettlePose();
        return m_LocalPosition;
    }
    glm::quat LocalRotation() const {
        SettlePose();
        return m_LocalRotation;
    }
    glm::vec3 LocalScale() const {
        SettlePose();
        return m_LocalScale;
    }
    void SetLocalPosition(glm::vec3 p);
    void SetLocalRotation(glm::quat r);
    void SetLocalScale(glm::vec3 s);
    void SetLocalEulerAngles(glm::vec3 degrees);
    // Like the setters above, but where the value as the setter would store it (a rotation normalised) is
    // what the transform already holds, to the bit, nothing is marked: the clock, the world matrices below
    // and everything watching them stay as they are.
    void ChangeLocalPosition(glm::vec3 p);
    void ChangeLocalRotation(glm::quat r);
    void ChangeLocalScale(glm::vec3 s);
    glm::vec3 LocalEulerAngles() const;

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 LossyScale() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat r);
    void SetPositionAndRotation(glm::vec3 p, glm::quat r);
    // The same, for a caller placing many children of one parent: inverseParentRotation is
    // glm::inverse(Parent()->Rotation()), worked out once for all of them. The same local pose, to the bit.
    void SetPositionAndRotation(glm::vec3 p, glm::quat r, const glm::quat& inverseParentRotation);
    // No parent, and a pose that changes nothing, to the bit: +0 position, rotation (1, +0, +0, +0), scale 1.
    // The world position of a child of such a root is its local one plus +0 (a -0 read as +0) while finite.
    bool IsIdentityRoot() const {
        SettlePose();
        return m_Parent == nullptr && BitsOf(m_LocalPosition) == BitsOf(glm::vec3(0.0f)) &&
               BitsOf(m_LocalRotation) == BitsOf(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) &&
               BitsOf(m_LocalScale) == BitsOf(glm::vec3(1.0f));
    }
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    glm::mat4 LocalToWorld() const { return WorldMatrix(); }
    // The local-to-world matrix, kept until this transform or one above it changes.
    const glm::mat4& WorldMatrix() const;
    // The matrix WorldMatrix last worked out still holds: no transform at or above this one has changed
    // since, nor been owed a pose. One test of this transform's own, where ChangedSince walks the parents.
    bool WorldMatrixKept() const { return !m_WorldStale; }

    // Every change of any transform's local pose or parent advances one clock. A pose worked out at
    // Clock() is still good while ChangedSince(that moment) is false.
    static std::uint64_t Clock() { return s_Clock; }
    bool ChangedSince(std::uint64_t moment) const {
        for (const Transform* t = this; t != nullptr; t = t->m_Parent) {
            t->SettlePose();
            if (t->m_Version > moment) {
                return true;
            }
        }
        return false;
    }
    // When this transform's own local pose or parent last changed, on that clock.
    std::uint64_t Version() const {
        SettlePose();
        return m_Version;
    }
    // A pose owed to this transform (see PoseSource) is written now. Every read and write of the pose calls
    // it; code that copies the pose fields itself calls it first.
    void SettlePose() const {
        if (m_PoseOwed != nullptr) [[unlikely]] {
            m_PoseOwed->SettlePose();
        }
    }
    // Marks this transform as owed source's pose; a different source's pose owed it is written first. The
    // world matrices at and below it count as stale from now (see WorldMatrixKept).
    void OwePose(PoseSource& source) {
        if (m_PoseOwed != &source) {
            SettlePose();
            m_PoseOwed = &source;
            MarkWorldStale();
        }
    }
    // Clears the mark if source made it (SettlePose of a source, before it writes).
    void ClearOwedPose(const PoseSource& source) {
        if (m_PoseOwed == &source) {
            m_PoseOwed = nullptr;
        }
    }
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const;
    glm::vec3 InverseTransformDirection(glm::vec3 world) const;

    void Translate(glm::vec3 worldDelta);
    void Rotate(glm::vec3 eulerDegrees); // about the object's own axes
    void LookAt(glm::vec3 worldTarget, glm::vec3 worldUp = glm::vec3(0, 1, 0));

    Transform* Parent() const { return m_Parent; }
    // Keeps the world pose when worldPositionStays is true, like a re-parent in an editor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return m_Children.size(); }
    Transform* GetChild(std::size_t i) const { return m_Children[i]; }
    const BlockVector<Transform*>& Children() const { return m_Children; }
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    // Finds a descendant by a path of names separated by '/' ("Skins/Hat").
    Transform* Find(std::string_view path) const;
    Transform* Root();
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneCloner;
    void DetachFromParent();
    void Unlink(); // from the parent, leaving the activity flags to the caller
    // Marks a change of the local pose or of the parent.
    void Touch();
    // Rotation() below two levels of parents, multiplied from the root down.
    glm::quat DeepRotation() const;
    // Marks this world matrix and every one below it as needing work, stopping where one already does.
    void MarkWorldStale();

    // Advanced by every change of any transform (see Clock).
    static inline std::uint64_t s_Clock = 0;

    GameObject& m_Owner;
    glm::vec3 m_LocalPosition{0.0f};
    glm::quat m_LocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_LocalScale{1.0f};
    mutable PoseSource* m_PoseOwed = nullptr; // see PoseSource
    Transform* m_Parent = nullptr;
    BlockVector<Transform*> m_Children; // its room from the block lists (Object.h)
    // When this transform last changed, on one clock that every change of any transform advances.
    std::uint64_t m_Version = 0;
    // The world matrix needs working out again. A stale transform's whole subtree is stale too, so a change
    // marks only what was worked out since the last change, and a matrix nobody reads costs nothing. An
    // object inactive in the hierarchy is always stale (set when it goes inactive, kept on every read), so
    // a change stops at the hidden hats and skins instead of walking them.
    mutable bool m_WorldStale = true;
    // Some child's world matrix may be fresh. Set when a child works its matrix out, cleared when a change
    // marks the children, so a change below which nothing was read since stops here without visiting them
    // (a figure out of view, whose parts nobody draws).
    mutable bool m_FreshBelow = false;
    mutable glm::mat4 m_World{1.0f};
};

namespace detail {
template <class T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace detail

// In the header: the animator calls these for every animated part every frame.
inline void Transform::ChangeLocalPosition(glm::vec3 p) {
    SettlePose();
    if (!detail::SameBits(p, m_LocalPosition)) {
        m_LocalPosition = p;
        Touch();
    }
}
inline void Transform::ChangeLocalRotation(glm::quat r) {
    SettlePose();
    const glm::quat n = glm::normalize(r);
    if (!detail::SameBits(n, m_LocalRotation)) {
        m_LocalRotation = n;
        Touch();
    }
}
inline void Transform::ChangeLocalScale(glm::vec3 s) {
    SettlePose();
    if (!detail::SameBits(s, m_LocalScale)) {
        m_LocalScale = s;
        Touch();
    }
}

// World poses are read many times a frame (movement, physics sync): in the header, so a caller keeps the
// values in registers. The sums are the same, in the same order, at every depth.
inline glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    for (const Transform* t = this; t != nullptr; t = t->m_Parent) {
        t->SettlePose();
        local = t->m_LocalRotation * (t->m_LocalScale * local) + t->m_LocalPosition;
    }
    return local;
}
inline glm::vec3 Transform::Position() const {
    SettlePose();
    return m_Parent != nullptr ? m_Parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
}
inline glm::quat Transform::Rotation() const {
    SettlePose();
    if (m_Parent == nullptr) {
        return m_LocalRotation;
    }
    if (m_Parent->m_Parent == nullptr) {
        m_Parent->SettlePose();
        return m_Parent->m_LocalRotation * m_LocalRotation;
    }
    return DeepRotation();
}

// Turning by an identity root's rotation (1, +0, +0, +0), or by its inverse (1, -0, -0, -0), leaves a
// rotation as it is, to the bit, when none of its parts is -0, infinite or NaN and its w is not 0: each part
// gains only products with zeros, which are zeros, and a +0 or any other value plus or minus zeros stays
// itself.
inline bool KeptByIdentityTurn(const glm::quat& q) {
    std::uint32_t bits[4];
    std::memcpy(bits, &q, sizeof bits);
    bool kept = q.w != 0.0f;
    for (const std::uint32_t b : bits) {
        kept = kept && b != 0x80000000u && (b & 0x7F800000u) != 0x7F800000u;
    }
    return kept;
}

// In the header: an army places every follower with it each step.
inline void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat r,
                                              const glm::quat& inverseParentRotation) {
    SettlePose();
    if (m_Parent == nullptr) {
        m_LocalPosition = p;
        m_LocalRotation = glm::normalize(r);
    } else if (m_Parent->IsIdentityRoot()) {
        // InverseTransformPoint's steps there: less +0 and divided by 1 change nothing, which leaves the
        // turn; and the turn by the inverse rotation leaves most rotations as they are (KeptByIdentityTurn).
        m_LocalPosition = inverseParentRotation * p;
        m_LocalRotation = glm::normalize(KeptByIdentityTurn(r) ? r : inverseParentRotation * r);
    } else {
        m_LocalPosition = m_Parent->InverseTransformPoint(p);
        m_LocalRotation = glm::normalize(inverseParentRotation * r);
    }
    Touch();
}

// Euler angles in degrees, applied z, then x, then y (roll, pitch, yaw).
glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(glm::quat q);
// Yaw in degrees of a rotation's forward vector about +y, in [0, 360).
float YawDegrees(glm::quat q);

} // namespace tw
