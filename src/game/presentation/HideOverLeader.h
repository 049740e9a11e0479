#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>
#include <vector>

// A roof, an awning or a tower that would stand between the camera and the army's leader: its parts are
// not drawn while the leader is in the area they cover from the camera's view, and are drawn again once
// the leader is out. The area is a rectangle on the ground, in world axes, from the object's position.
class HideOverLeader : public tw::Component {
public:
    std::vector<tw::Ref<tw::GameObject>> m_Parts;
    // x and z offsets of the covered area's corners from the object's position, in world units.
    glm::vec2 m_AreaMin{-1.0f, -1.0f};
    glm::vec2 m_AreaMax{1.0f, 1.0f};

    void LateUpdate() override;
    bool IsHidden() const { return m_Hidden; }

    static void Reflect(tw::TypeBuilder<HideOverLeader>& t);

private:
    bool m_Hidden = false;
};
