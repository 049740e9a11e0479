#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scheduler.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {

class Engine;

// A set of scene objects. The engine has one live scene that gets callbacks and runs routines; the
// content library keeps templates and scene data in scenes that never run.
class Scene {
public:
    Scene(Engine* engine, const Time& time, bool live);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool IsLive() const { return m_Live; }
    Engine& GetEngine() const { return *m_Engine; }
    bool HasEngine() const { return m_Engine != nullptr; }
    Scheduler& GetScheduler() { return m_Scheduler; }
    const Time& GetTime() const { return m_Time; }

    // A new empty object, active, under parent (or at the root).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);

    // Copies source (from any scene, usually a template) with every component's field values;
    // references that point inside the copied tree are rewritten to the copy.
    GameObject& Instantiate(const GameObject& source, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& source, glm::vec3 position, glm::quat rotation,
                            Transform* parent = nullptr);
    // Copies several root trees at once, so references between them are rewritten too (a scene load).
    std::vector<GameObject*> InstantiateMany(const std::vector<GameObject*>& sources);
    template <class T>
    T* Instantiate(const Template<T>& source, glm::vec3 position, glm::quat rotation,
                   Transform* parent = nullptr);
    template <class T> T* Instantiate(const Template<T>& source, Transform* parent = nullptr);

    // Takes effect at the end of the frame (or after delay game seconds, then at the end of that frame).
    void Destroy(GameObject& object, double delay = 0.0);
    void Destroy(Component& component);
    void DestroyImmediate(GameObject& object);
    void KeepOnLoad(GameObject& object);

    // Every object of the scene (also those destroyed this frame, until the frame ends), in the order they
    // were made.
    class ObjectList {
    public:
        using Slots = std::vector<std::unique_ptr<GameObject>>;
        // Steps over the places freed by destroyed objects.
        class Iterator {
        public:
            Iterator(Slots::const_iterator at, Slots::const_iterator end) : m_At(at), m_End(end) { Skip(); }
            const std::unique_ptr<GameObject>& operator*() const { return *m_At; }
            Iterator& operator++() {
                ++m_At;
                Skip();
                return *this;
            }
            bool operator==(const Iterator& other) const { return m_At == other.m_At; }

        private:
            void Skip() {
                while (m_At != m_End && *m_At == nullptr) {
                    ++m_At;
                }
            }
            Slots::const_iterator m_At;
            Slots::const_iterator m_End;
        };
        ObjectList(const Slots& slots, std::size_t count) : m_Slots(slots), m_Count(count) {}
        Iterator begin() const { return {m_Slots.begin(), m_Slots.end()}; }
        Iterator end() const { return {m_Slots.end(), m_Slots.end()}; }
        std::size_t size() const { return m_Count; }
        bool empty() const { return m_Count == 0; }

    private:
        const Slots& m_Slots;
        std::size_t m_Count;
    };
    ObjectList Objects() const { return {m_Objects, m_Objects.size() - m_ObjectHoles}; }
    std::vector<GameObject*> Roots() const;
    // An absolute path "/Root/Child" (or just a root's name).
    GameObject* Find(std::string_view path) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachOfType<T>([&](T* t, Component* c) {
            if (includeInactive || c->GetGameObject().ActiveInHierarchy()) {
                found = t;
                return false;
            }
            return true;
        });
        return found;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        FindObjectsOfType(out, includeInactive);
        return out;
    }
    // The same into out (cleared first), without allocating once out has grown.
    template <class T, class A>
    void FindObjectsOfType(std::vector<T*, A>& out, bool includeInactive = false) const {
        out.clear();
        ForEachOfType<T>([&](T* t, Component* c) {
            if (includeInactive || c->GetGameObject().ActiveInHierarchy()) {
                out.push_back(t);
            }
            return true;
        });
    }

    // The components of a final registered class that are enabled on active objects (between their OnEnable
    // and OnDisable), in no particular order; for passes over a few of the scene's many components, such as
    // drawing. None when there are none.
    template <class T> const std::vector<Component*>* EnabledOfType() const {
        static_assert(std::is_final_v<T>, "listed by exact type");
        const TypeInfo* type = detail::RegisteredTypeOf<std::remove_cv_t<T>>();
        const auto it = type != nullptr ? m_EnabledByType.find(type) : m_EnabledByType.end();
        return it != m_EnabledByType.end() ? &it->second : nullptr;
    }

    // Whether a was made before b (the order the frame passes and lookups keep).
    static bool MadeBefore(const Component& a, const Component& b) { return a.m_Sequence < b.m_Sequence; }

    // Frame phases, run by the engine in the order of its frame loop.
    void RunFixedUpdate();
    void RunStarts();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroyed();
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();
    // Destroys every object not kept across loads, with their callbacks, at once.
    void DestroyAllExceptKept();
    // Makes room in the scene's lists of objects and components for a quarter more than the most they have
    // held (at least four more), so that play a little busier than any before (one more enemy alive at once)
    // grows none of them in a frame. Called when a scene has loaded, a moment that allocates anyway.
    void ReserveAhead();
    // Awake and OnEnable for a new subtree once it is complete (its fields set).
    void Activate(GameObject& root);

    std::size_t ComponentCount() const { return m_Components.items.size() - m_Components.holes; }
    // Counts objects moved to another parent, so what is kept sorted by place in the tree (view culling's
    // groups) knows when to sort again.
    std::uint64_t ParentChanges() const { return m_ParentChanges; }
    void CountParentChange() { ++m_ParentChanges; }

private:
    friend class GameObject;
    friend class Component;

    friend class SceneCloner;

    // The components that are a T (a class with subclasses, or one never registered), in the order they were
    // made: found by one walk over them all the first time a T is asked for, and kept up to date from then on
    // (each new component is tested against the kinds asked for so far), so a later lookup costs the Ts.
    struct KindList {
        bool (*matches)(Component*) = nullptr;
        std::vector<Ref<Component>> items; // those destroyed since compactedAt read as none
        std::uint64_t compactedAt = 0;
        std::size_t most = 0;
    };
    template <class T> const std::vector<Ref<Component>>& KindOf() const {
        KindList& kind = m_Kinds[std::type_index(typeid(T))];
        if (kind.matches == nullptr) {
            kind.matches = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
            for (Component* c : m_Components.items) {
                if (c != nullptr && kind.matches(c)) {
                    kind.items.emplace_back(c);
                }
            }
            kind.most = std::max(kind.most, kind.items.size());
            kind.compactedAt = m_Collections;
        } else if (kind.compactedAt != m_Collections) {
            std::erase_if(kind.items, [](const Ref<Component>& ref) { return ref.Get() == nullptr; });
            kind.compactedAt = m_Collections;
        }
        return kind.items;
    }

    // Calls f(t, c) for every live component that is a T, in the order they were made, until f says false.
    // A final class's components are listed by their type; any other type by the kind lists above.
    template <class T, class F> void ForEachOfType(F&& f) const {
        const std::vector<Component*>* list = &m_Components.items;
        if constexpr (std::is_final_v<T>) {
            if (const TypeInfo* type = detail::RegisteredTypeOf<std::remove_cv_t<T>>()) {
                const auto it = m_ByType.find(type);
                if (it == m_ByType.end()) {
                    return;
                }
                list = &it->second.items;
            }
        } else if constexpr (std::is_base_of_v<Component, T>) {
            for (const Ref<Component>& ref : KindOf<std::remove_cv_t<T>>()) {
                Component* c = ref.Get();
                if (c != nullptr && !c->m_Destroying && !f(static_cast<T*>(c), c)) {
                    return;
                }
            }
            return;
        }
        for (Component* c : *list) {
            if (c == nullptr) {
                continue;
            }
            if (T* t = ComponentCast<T>(c); t != nullptr && !c->m_Destroying && !f(t, c)) {
                return;
            }
        }
    }

    GameObject& CreateDetached(std::string name);
    // Strings of text's length whose room comes from the names and tags of objects freed before, so copies
    // of templates with long names take nothing new from the heap.
    std::string TakeString(std::string_view text);
    void GiveString(std::string& s);
    void RegisterComponent(Component& c);
    void QueueStart(Component& c);
    // Orders the start heap: the earliest made on top.
    static bool MadeLater(const Component* a, const Component* b);
    // Whether a started component gets this frame's callbacks.
    static bool Runs(const Component* c);
    void Enable(Component& c);
    void Disable(Component& c);
    void MarkDestroying(GameObject& object);
    void TearDown(GameObject& object);
    // Frees what was destroyed since the last collection; its cost is what was destroyed (the lists close
    // their gaps now and then, when at least half of one is gaps, and only where compacting is allowed).
    void Collect(bool compact = true);

    // A list of components in the order they were made; a destroyed one leaves a gap (null) until the list
    // is compacted, so removing it costs nothing but the gap.
    struct OrderedList {
        std::vector<Component*> items;
        std::size_t holes = 0;
        std::size_t most = 0; // the longest it has been
    };
    // A type's enabled components, and the most there have been at once.
    struct EnabledList : std::vector<Component*> {
        std::size_t most = 0;
    };
    // The lists a component can stand in, indexing Component::m_ListSlots.
    enum ListSlot : std::size_t { ALL_LIST, TYPE_LIST, UPDATE_LIST, FIXED_UPDATE_LIST, LATE_UPDATE_LIST };
    static void Append(OrderedList& list, Component& c, ListSlot slot);
    static void Remove(OrderedList& list, Component& c, ListSlot slot);
    static void Compact(OrderedList& list, ListSlot slot);

    Engine* m_Engine;
    const Time& m_Time;
    bool m_Live;
    Scheduler m_Scheduler;
    // The objects in the order they were made; a destroyed one leaves a gap (null) until compacted.
    std::vector<std::unique_ptr<GameObject>> m_Objects;
    std::size_t m_ObjectHoles = 0;
    std::size_t m_MostObjects = 0;
    OrderedList m_Components;
    // The same by registered type, each in the order they were made.
    std::unordered_map<const TypeInfo*, OrderedList> m_ByType;
    std::unordered_map<const TypeInfo*, EnabledList> m_EnabledByType;
    // The components whose type overrides each every-frame callback, in the order they were made.
    OrderedList m_Updaters;
    OrderedList m_FixedUpdaters;
    OrderedList m_LateUpdaters;
    // What was destroyed since the last collection: components and objects, in the order they were marked.
    std::vector<Component*> m_DeadComponents;
    std::vector<GameObject*> m_DeadObjects;
    // Scratch for a collection: the live objects that lost components, and the places to free.
    std::vector<GameObject*> m_Losing;
    std::vector<std::uint32_t> m_FreedSlots;
    std::vector<std::string> m_SpareStrings;
    // Collections that freed anything, so kind lists know when to drop what is gone.
    std::uint64_t m_Collections = 0;
    mutable std::unordered_map<std::type_index, KindList> m_Kinds;
    // Components enabled since their last Start check that have not started: a heap by sequence, so the
    // starts run in the order the components were made. Components on inactive objects stay out of it.
    std::vector<Component*> m_PendingStart;
    std::vector<Component*> m_StartLater;
    std::uint64_t m_NextSequence = 0;
    std::vector<Ref<GameObject>> m_PendingDestroy;
    std::vector<Ref<Component>> m_PendingComponentDestroy;
    // What FlushDestroyed works through while new destroys gather in the pending lists.
    std::vector<Ref<GameObject>> m_FlushingObjects;
    std::vector<Ref<Component>> m_FlushingComponents;
    struct DelayedDestroy {
        double due;
        Ref<GameObject> object;
    };
    std::vector<DelayedDestroy> m_DelayedDestroy;
    // Originals and their copies during one instantiation.
    std::vector<std::pair<Object*, Object*>> m_CopyPairs;
    // Children still to visit in activity walks (GameObject::HierarchyActivityChanged, Activate).
    std::vector<Transform*> m_ActivityWalk;
    // Calls visit(child) for each child of object as the children are now (callbacks may re-parent or
    // create children). They wait on the stack the activity walks share, so a walk allocates nothing once
    // it has grown; nested walks stack above this one.
    template <class Visit> void ForEachChildAsNow(const GameObject& object, Visit&& visit) {
        std::vector<Transform*>& stack = m_ActivityWalk;
        const std::size_t begin = stack.size();
        const BlockVector<Transform*>& children = object.m_Transform.Children();
        stack.insert(stack.end(), children.begin(), children.end());
        const std::size_t end = stack.size();
        for (std::size_t i = begin; i < end; ++i) {
            visit(stack[i]->GetGameObject());
        }
        stack.resize(begin);
    }
    bool m_NeedsCollect = false;
    std::uint64_t m_ParentChanges = 0;
};

// The registered type of a C++ component class; a class that was never registered is a programming
// error and stops the program with its name.
const TypeInfo& RequireType(const std::type_info& type);

template <class T>
T* Scene::Instantiate(const Template<T>& source, glm::vec3 position, glm::quat rotation, Transform* parent) {
    GameObject* root = source.Root();
    if (root == nullptr) {
        return nullptr;
    }
    GameObject& copy = Instantiate(*root, position, rotation, parent);
    if constexpr (std::is_same_v<T, GameObject>) {
        return &copy;
    } else {
        return copy.GetComponent<T>();
    }
}

template <class T> T* Scene::Instantiate(const Template<T>& source, Transform* parent) {
    GameObject* root = source.Root();
    if (root == nullptr) {
        return nullptr;
    }
    GameObject& copy = Instantiate(*root, parent);
    if constexpr (std::is_same_v<T, GameObject>) {
        return &copy;
    } else {
        return copy.GetComponent<T>();
    }
}

template <class T> T* GameObject::AddComponent() {
    return static_cast<T*>(AddComponent(RequireType(typeid(T))));
}

} // namespace tw
