/*
 * Keeps an object's active state and its components, and turns changes of activity into Awake,
 * enable and disable calls. RefreshActivity first settles the cached flags of the subtree, then
 * HierarchyActivityChanged walks it and runs the callbacks. A component added to an inactive
 * object gets its Awake when an activation in a live scene reaches it.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

namespace tw {

GameObject::GameObject(Scene& scene, std::string name)
    : m_Scene(&scene), m_Name(std::move(name)), m_Transform(*this) {}

GameObject::~GameObject() {
    // Components go first: their handles die with the object's.
    m_Components.clear();
}

void GameObject::RefreshActivity() {
    const Transform* parent = m_Transform.Parent();
    // The parent's cached flag already covers its own ancestors, so one level is enough as long as
    // parents are refreshed before children.
    const bool active = m_ActiveSelf && (parent == nullptr || parent->GetGameObject().m_ActiveInHierarchy);
    if (active == m_ActiveInHierarchy) {
        return; // then nothing below changes either
    }
    m_ActiveInHierarchy = active;
    if (!active) {
        m_Transform.m_WorldStale = true; // see Transform::m_WorldStale
    }
    for (Transform* child : m_Transform.Children()) {
        child->GetGameObject().RefreshActivity();
    }
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active) {
        return;
    }
    // Taken before the flags change: under an inactive parent it is false both before and after,
    // and no callback runs.
    const bool wasActive = m_ActiveInHierarchy;
    m_ActiveSelf = active;
    // The whole subtree's flags first: callbacks run below may look at any object of it.
    RefreshActivity();
    HierarchyActivityChanged(wasActive);
}

void GameObject::HierarchyActivityChanged(bool wasActive) {
    const bool nowActive = ActiveInHierarchy();
    if (wasActive == nowActive || !m_Scene->IsLive() || m_Destroying) {
        return;
    }
    // Walk the subtree parent first; branches that are inactive on their own do not change.
    auto walk = [&](auto& self, GameObject& object) -> void {
        // The starting object is exempt, because on switching off its own m_ActiveSelf is already
        // false.
        if (&object != this && !object.m_ActiveSelf) {
            return;
        }
        // By index, with the size read anew, because a callback may add components and so move the
        // list's storage.
        for (std::size_t i = 0; i < object.m_Components.size(); ++i) {
            Component& c = *object.m_Components[i];
            if (c.m_Destroying) {
                continue;
            }
            if (nowActive) {
                if (!c.m_Awoken) {
                    // Marked before the call, so that an activation nested inside Awake does not
                    // run it a second time.
                    c.m_Awoken = true;
                    c.Awake();
                }
                // Awake may have disabled the component or deactivated the object, so both are
                // looked at after it.
                if (c.m_Enabled && object.ActiveInHierarchy()) {
                    m_Scene->Enable(c);
                }
            } else {
                m_Scene->Disable(c);
                m_Scene->GetScheduler().StopAll(c);
            }
        }
        m_Scene->ForEachChildAsNow(object, [&](GameObject& child) { self(self, child); });
    };
    walk(walk, *this);
}

std::string GameObject::Path() const {
    std::string path;
    for (const Transform* t = &m_Transform; t != nullptr; t = t->Parent()) {
        path.insert(0, "/" + t->GetGameObject().m_Name);
    }
    return path;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type) {
    // Owner and type are set before the scene is handed the component.
    component->m_GameObject = this;
    component->m_Type = type;
    m_Components.push_back(std::move(component));
    Component* c = m_Components.back().get();
    m_Scene->RegisterComponent(*c);
    return c;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    Component* c = AttachComponent(type.create(), &type);
    if (m_Scene->IsLive() && ActiveInHierarchy()) {
        c->m_Awoken = true;
        c->Awake();
        if (c->m_Enabled && ActiveInHierarchy() && !c->m_Destroying) {
            m_Scene->Enable(*c);
        }
    }
    return c;
}

} // namespace tw
