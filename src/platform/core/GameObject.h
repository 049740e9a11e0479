#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace tw {

class Scene;
struct TypeInfo;

// The registered type of a component class, or none.
const TypeInfo* FindRegisteredType(const std::type_info& type);

namespace detail {
template <class T> const TypeInfo* RegisteredTypeOf() {
    static const TypeInfo* type = nullptr;
    if (type == nullptr) {
        type = FindRegisteredType(typeid(T));
    }
    return type;
}
} // namespace detail

// c as a T, or none. A final class is known by its registered type, which is much cheaper than a dynamic
// cast: lookups over a scene's many components stay cheap.
template <class T> T* ComponentCast(Component* c) {
    if constexpr (std::is_final_v<T>) {
        if (const TypeInfo* own = c->GetTypeInfo()) {
            if (const TypeInfo* type = detail::RegisteredTypeOf<std::remove_cv_t<T>>()) {
                return own == type ? static_cast<T*>(c) : nullptr;
            }
        }
    }
    return dynamic_cast<T*>(c);
}

// A scene object: a name, a tag, a layer, an active flag, a transform and components.
class GameObject final : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& Tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    int Layer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }

    bool ActiveSelf() const { return m_ActiveSelf; }
    // True when this object and all its ancestors are active (kept up to date as activity and parents
    // change).
    bool ActiveInHierarchy() const { return m_ActiveInHierarchy; }
    void SetActive(bool active);

    Transform& GetTransform() { return m_Transform; }
    const Transform& GetTransform() const { return m_Transform; }
    Scene& GetScene() const { return *m_Scene; }
    // "/Root/Child/Leaf"; unique enough for dumps and error messages.
    std::string Path() const;
    bool IsBeingDestroyed() const { return m_Destroying; }

    Component* AddComponent(const TypeInfo& type);
    template <class T> T* AddComponent();
    const BlockVector<std::unique_ptr<Component>>& Components() const { return m_Components; }

    template <class T> T* GetComponent() const {
        for (const auto& c : m_Components) {
            if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !c->m_Destroying) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T, class A> void GetComponents(std::vector<T*, A>& out) const {
        for (const auto& c : m_Components) {
            if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !c->m_Destroying) {
                out.push_back(t);
            }
        }
    }
    // Depth first, this object first; inactive objects only when asked for.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (Transform* child : m_Transform.Children()) {
            if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T, class A>
    void GetComponentsInChildren(std::vector<T*, A>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) {
            return;
        }
        GetComponents(out);
        for (Transform* child : m_Transform.Children()) {
            child->GetGameObject().GetComponentsInChildren(out, includeInactive);
        }
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &m_Transform; t != nullptr; t = t->Parent()) {
            if (T* c = t->GetGameObject().GetComponent<T>()) {
                return c;
            }
        }
        return nullptr;
    }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    friend class SceneCloner;

    // Recomputes the active-in-hierarchy flag of this object and, where it changed, of its subtree.
    void RefreshActivity();
    // Runs enable/disable callbacks after this subtree's activity in hierarchy may have changed.
    void HierarchyActivityChanged(bool wasActive);
    Component* AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type);

    Scene* m_Scene;
    std::string m_Name;
    std::string m_Tag = "Untagged";
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = true;
    bool m_Destroying = false;
    bool m_KeepOnLoad = false;
    std::uint32_t m_SceneSlot = 0; // where the scene's list of objects holds this one
    Transform m_Transform;
    BlockVector<std::unique_ptr<Component>> m_Components; // its room from the block lists (Object.h)
};

} // namespace tw
