/*
 * Holds the game objects of a scene, copies trees of them, runs the callbacks of their components
 * and frees what was destroyed. Registration appends a component to lists in creation order and
 * notes its index in each, so a removal only nulls a slot and the frame passes, which walk by
 * index, skip the gaps. An enabled component waits in a heap for its Start, and the update passes
 * leave it out until then. Destroying has two stages: teardown marks the tree, runs the callbacks
 * and detaches it, and Collect later unlinks and frees whatever was marked. Copying is staged too,
 * with objects and components made first, then fields filled in, and activation last.
 */
#include "platform/core/Scene.h"

#include "platform/core/Reflection.h"

#include <algorithm>

namespace tw {
namespace {

// Originals to copies for one instantiation, sorted for lookup once the tree is built; in a list the scene
// keeps for it, so an instantiation allocates none once the list has grown (the copy is complete before
// anything runs that could instantiate again).
class TreeCopy final : public CopyContext {
public:
    // Borrows the scene's one list and empties it. An Awake that instantiates again clears the
    // same list while the outer map still exists, which works because the outer copy does its last
    // Remap before Activate.
    explicit TreeCopy(std::vector<std::pair<Object*, Object*>>& pairs) : m_Pairs(pairs) { m_Pairs.clear(); }
    ~TreeCopy() override { m_Pairs.clear(); }
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;
    void Add(Object* original, Object* copy) { m_Pairs.emplace_back(original, copy); }
    // Has to come after the last Add and before the first Remap, as the binary search needs sorted
    // pairs.
    void Seal() { std::sort(m_Pairs.begin(), m_Pairs.end()); }
    // A pointer that is not in the map comes back unchanged, so a reference to something outside
    // the copied tree still points at the same object after copying.
    Object* Remap(Object* original) const override {
        auto it =
            std::lower_bound(m_Pairs.begin(), m_Pairs.end(), std::pair<Object*, Object*>(original, nullptr));
        return it != m_Pairs.end() && it->first == original ? it->second : original;
    }

private:
    std::vector<std::pair<Object*, Object*>>& m_Pairs;
};

// Visits a parent before its children, depth first.
template <class F> void ForSubtree(GameObject& root, F&& f) {
    f(root);
    for (Transform* child : root.GetTransform().Children()) {
        ForSubtree(child->GetGameObject(), f);
    }
}

} // namespace

// Copies object trees between scenes; a friend of the scene classes.
class SceneCloner {
public:
    // Builds the copy of source and its descendants without their fields. The fields wait for
    // CopyAllFields because one may refer to an object further down the tree, whose copy does not
    // exist yet at this point.
    static GameObject& CloneTree(Scene& scene, const GameObject& source, TreeCopy& map, Transform* parent) {
        GameObject& copy = scene.CreateDetached(scene.TakeString(source.Name()));
        // The map's keys are non-const pointers, hence the cast; the address is only used for
        // lookup.
        map.Add(const_cast<GameObject*>(&source), &copy);
        copy.m_Components.reserve(source.m_Components.size());
        // A tag that fits the room the copy already has is assigned in place; a longer one takes a
        // recycled buffer if the scene has one.
        if (source.m_Tag.size() > copy.m_Tag.capacity()) {
            copy.m_Tag = scene.TakeString(source.m_Tag);
        } else {
            copy.m_Tag = source.m_Tag;
        }
        copy.m_Layer = source.m_Layer;
        copy.m_ActiveSelf = source.m_ActiveSelf;
        Transform& t = copy.m_Transform;
        source.m_Transform.SettlePose();
        t.m_LocalPosition = source.m_Transform.m_LocalPosition;
        t.m_LocalRotation = source.m_Transform.m_LocalRotation;
        t.m_LocalScale = source.m_Transform.m_LocalScale;
        t.Touch();
        // Linked directly, leaving the local pose as copied, so the copy sits relative to its new
        // parent as the source does to its own. With no parent the copy is a root.
        if (parent != nullptr) {
            t.m_Parent = parent;
            parent->m_Children.push_back(&t);
        }
        // The parent's flag is already final, since parents are cloned before their children. An
        // object with m_ActiveSelf set under an inactive parent gets false here.
        copy.m_ActiveInHierarchy =
            copy.m_ActiveSelf && (parent == nullptr || parent->GetGameObject().m_ActiveInHierarchy);
        // Components being destroyed, or without a type to create them from, are left out.
        // CopyAllFields must skip exactly the same ones, because it pairs components by position.
        for (const auto& c : source.m_Components) {
            if (c->m_Destroying || c->m_Type == nullptr) {
                continue;
            }
            Component* cc = copy.AttachComponent(c->m_Type->create(), c->m_Type);
            // Sets only the flag; OnEnable follows from Activate once the whole tree is filled in.
            cc->m_Enabled = c->m_Enabled;
            map.Add(c.get(), cc);
        }
        t.m_Children.reserve(source.m_Transform.m_Children.size());
        for (Transform* child : source.m_Transform.m_Children) {
            if (!child->GetGameObject().m_Destroying) {
                CloneTree(scene, child->GetGameObject(), map, &t);
            }
        }
        return copy;
    }

    // Walks source and copy in step, counting only what CloneTree copied. With source components
    // A, B and C where B is being destroyed, the copy holds A and C, so j is 0 for A and 1 for C.
    // Nothing may change either tree between the two calls, or the pairs would no longer match.
    static void CopyAllFields(const GameObject& source, GameObject& copy, const TreeCopy& map) {
        std::size_t j = 0;
        for (const auto& c : source.m_Components) {
            if (c->m_Destroying || c->m_Type == nullptr) {
                continue;
            }
            CopyFields(*c, *copy.m_Components[j++], map);
        }
        std::size_t k = 0;
        for (Transform* child : source.m_Transform.m_Children) {
            if (!child->GetGameObject().m_Destroying) {
                CopyAllFields(child->GetGameObject(), copy.m_Transform.m_Children[k++]->GetGameObject(), map);
            }
        }
    }
};

// In a scene that is not live, Activate and QueueStart do nothing and teardown skips OnDisable and
// OnDestroy.
Scene::Scene(Engine* engine, const Time& time, bool live)
    : m_Engine(engine), m_Time(time), m_Live(live), m_Scheduler(time) {}

// The objects go last, after the scheduler and the lists of raw pointers are emptied, so those
// lists hold no pointers to components that are being freed. OnDisable and OnDestroy are not
// called from here.
Scene::~Scene() {
    m_Scheduler.Clear();
    m_Components.items.clear();
    m_ByType.clear();
    m_EnabledByType.clear();
    m_Updaters.items.clear();
    m_FixedUpdaters.items.clear();
    m_LateUpdaters.items.clear();
    m_DeadComponents.clear();
    m_PendingStart.clear();
    m_StartLater.clear();
    m_Objects.clear();
}

// Text that fits a string's built-in buffer needs no heap, so it never uses up a spare. A longer
// one reuses the spare given back last, and allocates only if that one is too small.
std::string Scene::TakeString(std::string_view text) {
    if (text.size() <= std::string().capacity() || m_SpareStrings.empty()) {
        return std::string(text);
    }
    std::string s = std::move(m_SpareStrings.back());
    m_SpareStrings.pop_back();
    s.assign(text);
    return s;
}

// May move the contents out of s, so call it only for a string whose owner is about to go.
void Scene::GiveString(std::string& s) {
    // Only room taken from the heap is worth keeping; a few thousand cover a battle's worth of names.
    constexpr std::size_t KEPT = 4096;
    if (s.capacity() > std::string().capacity() && m_SpareStrings.size() < KEPT) {
        m_SpareStrings.push_back(std::move(s));
    }
}

// The slot must equal the object's index in m_Objects, because Collect frees objects by it. The
// returned reference survives growth of the list, which holds pointers and not the objects
// themselves.
GameObject& Scene::CreateDetached(std::string name) {
    m_Objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    m_MostObjects = std::max(m_MostObjects, m_Objects.size());
    m_Objects.back()->m_SceneSlot = static_cast<std::uint32_t>(m_Objects.size() - 1);
    return *m_Objects.back();
}

// A null parent makes a root. Otherwise the object takes over the parent's state in the hierarchy,
// so one made under an inactive parent starts inactive.
GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    GameObject& object = CreateDetached(std::move(name));
    if (parent != nullptr) {
        object.m_Transform.m_Parent = parent;
        parent->m_Children.push_back(&object.m_Transform);
        object.m_ActiveInHierarchy = parent->GetGameObject().m_ActiveInHierarchy;
    }
    return object;
}

// Activate comes last so that Awake and OnEnable find every field set and every reference within
// the tree already turned to its copy.
GameObject& Scene::Instantiate(const GameObject& source, Transform* parent) {
    TreeCopy map(m_CopyPairs);
    GameObject& copy = SceneCloner::CloneTree(*this, source, map, parent);
    map.Seal();
    SceneCloner::CopyAllFields(source, copy, map);
    Activate(copy);
    return copy;
}

GameObject& Scene::Instantiate(const GameObject& source, glm::vec3 position, glm::quat rotation,
                               Transform* parent) {
    TreeCopy map(m_CopyPairs);
    GameObject& copy = SceneCloner::CloneTree(*this, source, map, parent);
    // Set once the parent is linked and before Activate, so the first callbacks already see the
    // requested pose.
    copy.GetTransform().SetPosition(position);
    copy.GetTransform().SetRotation(rotation);
    map.Seal();
    SceneCloner::CopyAllFields(source, copy, map);
    Activate(copy);
    return copy;
}

// One map serves all sources, so references between them are redirected as well: if a field in A
// points at B and both are in the list, the copy of A points at the copy of B. Separate
// Instantiate calls would leave it pointing at the original B. Copies are returned in the order of
// the sources, which must not be null.
std::vector<GameObject*> Scene::InstantiateMany(const std::vector<GameObject*>& sources) {
    TreeCopy map(m_CopyPairs);
    std::vector<GameObject*> copies;
    copies.reserve(sources.size());
    for (GameObject* source : sources) {
        copies.push_back(&SceneCloner::CloneTree(*this, *source, map, nullptr));
    }
    map.Seal();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SceneCloner::CopyAllFields(*sources[i], *copies[i], map);
    }
    for (GameObject* copy : copies) {
        Activate(*copy);
    }
    return copies;
}

// Wakes and enables a tree, parents before children. Each component gets its OnEnable right after
// its own Awake, so the first component's OnEnable runs before the second one's Awake.
void Scene::Activate(GameObject& root) {
    if (!m_Live || !root.ActiveInHierarchy()) {
        return;
    }
    auto walk = [&](auto& self, GameObject& object) -> void {
        // Stops the whole branch: components below an inactive object stay unawoken until a later
        // call reaches them.
        if (!object.m_ActiveSelf || object.m_Destroying) {
            return;
        }
        // Goes by index and reads the size anew each time, because Awake may add components and so
        // move the vector's storage.
        for (std::size_t i = 0; i < object.m_Components.size(); ++i) {
            Component& c = *object.m_Components[i];
            if (!c.m_Awoken && !c.m_Destroying) {
                // Set before the call, so an Activate that Awake triggers does not wake the same
                // component twice.
                c.m_Awoken = true;
                c.Awake();
            }
            // Checked after Awake, which may have disabled or destroyed the component or switched
            // its object off.
            if (c.m_Enabled && !c.m_Destroying && object.ActiveInHierarchy()) {
                Enable(c);
            }
        }
        ForEachChildAsNow(object, [&](GameObject& child) { self(self, child); });
    };
    walk(walk, root);
}

// The standard heap functions keep the greatest element in front; with this reversed comparison
// that is the component with the lowest sequence number, the one made first.
bool Scene::MadeLater(const Component* a, const Component* b) {
    return a->m_Sequence > b->m_Sequence;
}

bool Scene::Runs(const Component* c) {
    return c->m_Started && c->m_Enabled && !c->m_Destroying && c->m_GameObject->m_ActiveInHierarchy;
}

// Sequence numbers only grow and the lists are appended to, so walking a list visits components in
// the order they were made.
void Scene::RegisterComponent(Component& c) {
    c.m_Sequence = ++m_NextSequence;
    if (c.m_Type != nullptr) {
        c.m_FrameCallbacks = c.m_Type->frameCallbacks;
    }
    Append(m_Components, c, ALL_LIST);
    if (c.m_Type != nullptr) {
        Append(m_ByType[c.m_Type], c, TYPE_LIST);
    }
    if ((c.m_FrameCallbacks & UPDATE_CALLBACK) != 0) {
        Append(m_Updaters, c, UPDATE_LIST);
    }
    if ((c.m_FrameCallbacks & FIXED_UPDATE_CALLBACK) != 0) {
        Append(m_FixedUpdaters, c, FIXED_UPDATE_LIST);
    }
    if ((c.m_FrameCallbacks & LATE_UPDATE_CALLBACK) != 0) {
        Append(m_LateUpdaters, c, LATE_UPDATE_LIST);
    }
    // Each kind is tried, so a component can end up in several of these lists; no slot is noted
    // for them.
    for (auto& [type, kind] : m_Kinds) {
        if (kind.matches(&c)) {
            kind.items.emplace_back(&c);
            kind.most = std::max(kind.most, kind.items.size());
        }
    }
}

void Scene::Append(OrderedList& list, Component& c, ListSlot slot) {
    c.m_ListSlots[slot] = static_cast<std::uint32_t>(list.items.size());
    list.items.push_back(&c);
    list.most = std::max(list.most, list.items.size());
}

// Leaves a gap instead of shifting, so the slots of other components stay right and a running pass
// neither skips nor repeats one. Removing B from [A, B, C] gives [A, null, C] with one hole, and C
// keeps slot 2. A component not in the list is ignored.
void Scene::Remove(OrderedList& list, Component& c, ListSlot slot) {
    const std::uint32_t at = c.m_ListSlots[slot];
    if (at == Component::NO_SLOT) {
        return;
    }
    list.items[at] = nullptr;
    ++list.holes;
    c.m_ListSlots[slot] = Component::NO_SLOT;
}

// Closes the gaps in place and keeps the order: [A, null, C] becomes [A, C] and C's slot goes from
// 2 to 1. Since indices shift, it must not run while a pass is walking the list.
void Scene::Compact(OrderedList& list, ListSlot slot) {
    std::size_t kept = 0;
    for (Component* c : list.items) {
        if (c != nullptr) {
            c->m_ListSlots[slot] = static_cast<std::uint32_t>(kept);
            list.items[kept++] = c;
        }
    }
    list.items.resize(kept);
    list.holes = 0;
}

void Scene::QueueStart(Component& c) {
    if (!m_Live || c.m_Started || c.m_StartQueued) {
        return;
    }
    // Stays set while the component waits, which keeps it from entering the heap twice.
    c.m_StartQueued = true;
    m_PendingStart.push_back(&c);
    std::push_heap(m_PendingStart.begin(), m_PendingStart.end(), MadeLater);
}

// m_EnabledCalled pairs the callbacks: a second Enable does nothing until Disable has run. The
// list entry and the queued start are in place before OnEnable, so that callback may itself
// disable the component.
void Scene::Enable(Component& c) {
    if (c.m_EnabledCalled || c.m_Destroying) {
        return;
    }
    c.m_EnabledCalled = true;
    if (c.m_Type != nullptr) {
        EnabledList& enabled = m_EnabledByType[c.m_Type];
        c.m_EnabledSlot = static_cast<int>(enabled.size());
        enabled.push_back(&c);
        enabled.most = std::max(enabled.most, enabled.size());
    }
    // A component can start only once it is enabled on an active object, which always comes through here.
    QueueStart(c);
    c.OnEnable();
}

void Scene::Disable(Component& c) {
    if (!c.m_EnabledCalled) {
        return;
    }
    c.m_EnabledCalled = false;
    if (c.m_EnabledSlot >= 0) {
        std::vector<Component*>& enabled = m_EnabledByType[c.m_Type];
        const auto slot = static_cast<std::size_t>(c.m_EnabledSlot);
        // The last entry fills the gap, so removal takes constant time but the order is not kept.
        // Disabling A in [A, B, C] gives [C, B], with C's slot now 0.
        enabled[slot] = enabled.back();
        enabled[slot]->m_EnabledSlot = c.m_EnabledSlot;
        enabled.pop_back();
        // Must follow the slot update above: when c is itself the last entry, that update writes
        // the old slot back into c.
        c.m_EnabledSlot = -1;
    }
    c.OnDisable();
}

// Only notes the request; FlushDestroyed carries it out. A positive delay counts in the scene's
// time, so at time 10 a delay of 2 falls due at 12. A negative delay is treated like zero.
void Scene::Destroy(GameObject& object, double delay) {
    if (delay > 0.0) {
        m_DelayedDestroy.push_back({m_Time.time + delay, Ref<GameObject>(&object)});
        return;
    }
    m_PendingDestroy.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
    m_PendingComponentDestroy.emplace_back(&component);
}

// The object is already freed on return, so the reference must not be used afterwards. Anything
// else already marked for collection is freed along with it.
void Scene::DestroyImmediate(GameObject& object) {
    TearDown(object);
    // A pass may be walking the lists: their places stay as they are until the frame's end.
    Collect(false);
}

// The flag goes on the root because DestroyAllExceptKept looks only at roots; naming a child
// therefore keeps its whole tree.
void Scene::KeepOnLoad(GameObject& object) {
    object.GetTransform().Root()->GetGameObject().m_KeepOnLoad = true;
}

// Returns a list of its own, so a caller can tear objects down while walking it.
std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> roots;
    for (const auto& o : m_Objects) {
        if (o != nullptr && o->GetTransform().Parent() == nullptr && !o->m_Destroying) {
            roots.push_back(o.get());
        }
    }
    return roots;
}

// For "/Root/Child/Leaf" the leading slash is dropped, "Root" is matched against the root objects,
// and "Child/Leaf" is looked up below the match. If several roots share the name, the search moves
// on to the next when the rest of the path is not found. Inactive objects are not filtered out.
GameObject* Scene::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& o : m_Objects) {
        if (o != nullptr && o->GetTransform().Parent() == nullptr && !o->m_Destroying &&
            o->Name() == rootName) {
            if (slash == std::string_view::npos) {
                return o.get();
            }
            if (Transform* t = o->GetTransform().Find(path.substr(slash + 1))) {
                return &t->GetGameObject();
            }
        }
    }
    return nullptr;
}

// The components made during a pass wait for the next one; the size check covers an immediate destroy.
void Scene::RunFixedUpdate() {
    const std::vector<Component*>& list = m_FixedUpdaters.items;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        Component* c = list[i];
        // The slot is null if an earlier callback destroyed the component at once. Runs is asked
        // just before each call, so a component disabled during the pass is left out from then on.
        if (c != nullptr && Runs(c)) {
            c->FixedUpdate();
        }
    }
}

void Scene::RunStarts() {
    // In the order the components were made. Components that become able to start during the pass are
    // started in it when they were made after the one being started (those a Start creates, say), and in
    // the next frame's pass otherwise, as a walk over every component in that order would do.
    std::uint64_t reached = 0;
    m_StartLater.clear();
    while (!m_PendingStart.empty()) {
        std::pop_heap(m_PendingStart.begin(), m_PendingStart.end(), MadeLater);
        Component* c = m_PendingStart.back();
        m_PendingStart.pop_back();
        if (c->m_Destroying || c->m_GameObject->m_Destroying) {
            // Cleared so that Collect need not search the heap for a component that has already
            // left it.
            c->m_StartQueued = false;
            continue;
        }
        // If the Start of number 7 enables number 3, then 3 is below reached and waits for the
        // next pass, while a number 9 created there is still started in this one. The waiting
        // component keeps m_StartQueued set, so it cannot be queued again.
        if (c->m_Sequence < reached) {
            m_StartLater.push_back(c);
            continue;
        }
        reached = c->m_Sequence;
        c->m_StartQueued = false;
        // One that was disabled again before its turn comes back here when it is next enabled.
        if (!c->m_Started && c->m_Awoken && c->IsActiveAndEnabled()) {
            // Set before the call; c is not touched after Start, which may have destroyed it.
            c->m_Started = true;
            c->Start();
        }
    }
    // Put back only after the loop, which would otherwise take them up again in the same pass.
    for (Component* c : m_StartLater) {
        m_PendingStart.push_back(c);
        std::push_heap(m_PendingStart.begin(), m_PendingStart.end(), MadeLater);
    }
    m_StartLater.clear();
}

void Scene::RunUpdate() {
    const std::vector<Component*>& list = m_Updaters.items;
    const std::size_t count = list.size();
    // The count is fixed at the start, so a component made by an Update gets its own first one in
    // a later pass.
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        Component* c = list[i];
        if (c != nullptr && Runs(c)) {
            c->Update();
        }
    }
}

void Scene::RunLateUpdate() {
    const std::vector<Component*>& list = m_LateUpdaters.items;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        Component* c = list[i];
        if (c != nullptr && Runs(c)) {
            c->LateUpdate();
        }
    }
}

void Scene::SendApplicationPause(bool paused) {
    const std::size_t count = m_Components.items.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_Components.items[i];
        // Neither m_Enabled nor m_Started is asked for: a disabled component on an active object
        // is told as well, provided it has been awoken.
        if (c != nullptr && c->m_Awoken && !c->m_Destroying && c->m_GameObject->ActiveInHierarchy()) {
            c->OnApplicationPause(paused);
        }
    }
}

void Scene::SendApplicationQuit() {
    const std::size_t count = m_Components.items.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_Components.items[i];
        if (c != nullptr && c->m_Awoken && !c->m_Destroying && c->m_GameObject->ActiveInHierarchy()) {
            c->OnApplicationQuit();
        }
    }
}

// The check keeps an object from being listed twice, which would make Collect free the same slot
// twice.
void Scene::MarkDestroying(GameObject& object) {
    ForSubtree(object, [this](GameObject& o) {
        if (!o.m_Destroying) {
            o.m_Destroying = true;
            m_DeadObjects.push_back(&o);
        }
    });
}

void Scene::TearDown(GameObject& root) {
    if (root.m_Destroying) {
        return;
    }
    // The whole tree is marked before the first callback, so Roots and Find already pass over its
    // root while OnDisable and OnDestroy run.
    MarkDestroying(root);
    ForSubtree(root, [&](GameObject& o) {
        for (std::size_t i = 0; i < o.m_Components.size(); ++i) {
            Component& c = *o.m_Components[i];
            if (m_Live) {
                // OnDisable comes before OnDestroy, and a component that was never awoken gets no
                // OnDestroy.
                Disable(c);
                if (c.m_Awoken) {
                    c.OnDestroy();
                }
            }
            if (!c.m_Destroying) {
                c.m_Destroying = true;
                m_DeadComponents.push_back(&c);
            }
            m_Scheduler.ForgetOwner(c);
        }
    });
    // Comes after the callbacks, which therefore still see the root under its parent. Objects
    // further down need no detaching, as they are freed together with the root.
    root.GetTransform().DetachFromParent();
    m_NeedsCollect = true;
}

void Scene::FlushDestroyed() {
    for (std::size_t i = 0; i < m_DelayedDestroy.size();) {
        // The small margin absorbs rounding: 0.1 + 0.2 gives slightly more than 0.3, yet counts as
        // due when the time is 0.3. After an erase, i stays put because the next entry has moved
        // into its place.
        if (m_DelayedDestroy[i].due <= m_Time.time + 1e-6) {
            m_PendingDestroy.push_back(m_DelayedDestroy[i].object);
            m_DelayedDestroy.erase(m_DelayedDestroy.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // OnDestroy callbacks may destroy more; keep going until nothing is pending.
    while (!m_PendingDestroy.empty() || !m_PendingComponentDestroy.empty()) {
        // Taken over into lists kept for it, whose room goes back to the pending lists: nothing allocated.
        std::vector<Ref<Component>>& components = m_FlushingComponents;
        components.clear();
        // After the swap, callbacks add new requests to the emptied pending list without
        // disturbing this walk, and the next round picks them up.
        components.swap(m_PendingComponentDestroy);
        for (const Ref<Component>& ref : components) {
            if (Component* c = ref.Get(); c != nullptr && !c->m_Destroying) {
                if (m_Live) {
                    Disable(*c);
                    if (c->m_Awoken) {
                        c->OnDestroy();
                    }
                }
                c->m_Destroying = true;
                m_DeadComponents.push_back(c);
                m_Scheduler.ForgetOwner(*c);
                m_NeedsCollect = true;
            }
        }
        std::vector<Ref<GameObject>>& objects = m_FlushingObjects;
        objects.clear();
        objects.swap(m_PendingDestroy);
        for (const Ref<GameObject>& ref : objects) {
            if (GameObject* o = ref.Get()) {
                TearDown(*o);
            }
        }
    }
    if (m_NeedsCollect) {
        Collect();
    }
}

// Unlinks and frees everything marked since the last call. With compact false the lists keep their
// gaps and no index changes, which a pass in progress relies on.
void Scene::Collect(bool compact) {
    m_NeedsCollect = false;
    ++m_Collections;
    // Out of every list first, while the components still exist.
    bool queued = false;
    m_Losing.clear();
    for (Component* c : m_DeadComponents) {
        Remove(m_Components, *c, ALL_LIST);
        // A component without a type is in no type list, and the lookup below would find nothing
        // for it.
        if (c->m_ListSlots[TYPE_LIST] != Component::NO_SLOT) {
            Remove(m_ByType.find(c->m_Type)->second, *c, TYPE_LIST);
        }
        Remove(m_Updaters, *c, UPDATE_LIST);
        Remove(m_FixedUpdaters, *c, FIXED_UPDATE_LIST);
        Remove(m_LateUpdaters, *c, LATE_UPDATE_LIST);
        queued = queued || c->m_StartQueued;
        // Gathers objects that live on but lose components; a dying object takes its components
        // with it. Two dead components on one object list it twice, hence the unique step after
        // sorting.
        if (!c->m_GameObject->m_Destroying) {
            m_Losing.push_back(c->m_GameObject);
        }
    }
    m_DeadComponents.clear();
    auto dead = [](const Component* c) { return c->m_Destroying; };
    if (queued && std::erase_if(m_PendingStart, dead) != 0) {
        // Erasing from the middle breaks the heap order, so it is built anew.
        std::make_heap(m_PendingStart.begin(), m_PendingStart.end(), MadeLater);
    }
    // A Start may destroy a component at once while it waits here, and RunStarts would then queue
    // a freed pointer.
    std::erase_if(m_StartLater, dead);
    // Then freed, in the order of the scene's list of objects (handles are handed out again in the order
    // they were freed): components that went on their own, then whole objects with theirs.
    auto bySlot = [](const GameObject* a, const GameObject* b) { return a->m_SceneSlot < b->m_SceneSlot; };
    std::sort(m_Losing.begin(), m_Losing.end(), bySlot);
    m_Losing.erase(std::unique(m_Losing.begin(), m_Losing.end()), m_Losing.end());
    for (GameObject* o : m_Losing) {
        std::erase_if(o->m_Components, [](const std::unique_ptr<Component>& c) { return c->m_Destroying; });
    }
    m_Losing.clear();
    m_FreedSlots.clear();
    for (const GameObject* o : m_DeadObjects) {
        // Slots are noted first, so the freeing loop works from indices and not from pointers to
        // objects it has freed. They stay valid because a reset leaves its entry in place.
        m_FreedSlots.push_back(o->m_SceneSlot);
    }
    m_DeadObjects.clear();
    std::sort(m_FreedSlots.begin(), m_FreedSlots.end());
    for (std::uint32_t slot : m_FreedSlots) {
        GameObject& o = *m_Objects[slot];
        GiveString(o.m_Name);
        GiveString(o.m_Tag);
        m_Objects[slot].reset();
    }
    m_ObjectHoles += m_FreedSlots.size();
    m_FreedSlots.clear();
    if (!compact) {
        return;
    }
    // A list closes its gaps once they are half of it, so walks stay short and the cost of closing them is
    // spread over the objects destroyed.
    auto worth = [](std::size_t holes, std::size_t size) { return holes > 0 && holes * 2 >= size; };
    for (auto [list, slot] :
         {std::pair{&m_Components, ALL_LIST}, std::pair{&m_Updaters, UPDATE_LIST},
          std::pair{&m_FixedUpdaters, FIXED_UPDATE_LIST}, std::pair{&m_LateUpdaters, LATE_UPDATE_LIST}}) {
        if (worth(list->holes, list->items.size())) {
            Compact(*list, slot);
        }
    }
    for (auto& [type, list] : m_ByType) {
        if (worth(list.holes, list.items.size())) {
            Compact(list, TYPE_LIST);
        }
    }
    if (worth(m_ObjectHoles, m_Objects.size())) {
        std::erase_if(m_Objects, [](const std::unique_ptr<GameObject>& o) { return o == nullptr; });
        // Erasing shifted the objects, so each slot is set again; a stale one would make a later
        // Collect free the wrong object.
        for (std::size_t i = 0; i < m_Objects.size(); ++i) {
            m_Objects[i]->m_SceneSlot = static_cast<std::uint32_t>(i);
        }
        m_ObjectHoles = 0;
    }
}

namespace {
// A highest count of 100 asks for room for 125, and one of 3 for 7.
template <class List> void ReserveQuarterMore(List& list, std::size_t most) {
    // A short list (a kind of which there are a few) gets a few more.
    const std::size_t wanted = most + std::max<std::size_t>(most / 4, 4);
    if (list.capacity() < wanted) {
        list.reserve(wanted);
    }
}
} // namespace

// Sizes the lists from the greatest length each has reached, gaps included, so later appends
// within that room do not reallocate.
void Scene::ReserveAhead() {
    m_Scheduler.ReserveAhead();
    ReserveQuarterMore(m_Objects, m_MostObjects);
    for (OrderedList* list : {&m_Components, &m_Updaters, &m_FixedUpdaters, &m_LateUpdaters}) {
        ReserveQuarterMore(list->items, list->most);
    }
    for (auto& [type, list] : m_ByType) {
        ReserveQuarterMore(list.items, list.most);
    }
    for (auto& [type, list] : m_EnabledByType) {
        ReserveQuarterMore(list, list.most);
    }
    for (auto& [type, kind] : m_Kinds) {
        ReserveQuarterMore(kind.items, kind.most);
    }
}

// Tears down the unkept roots with their usual callbacks. The two object lists are emptied
// afterwards, so requests made by those callbacks are dropped too.
void Scene::DestroyAllExceptKept() {
    for (GameObject* root : Roots()) {
        if (!root->m_KeepOnLoad) {
            TearDown(*root);
        }
    }
    m_PendingDestroy.clear();
    m_DelayedDestroy.clear();
    Collect();
}

} // namespace tw
