/*
 * Remembers what each path led to and repeats the scene search only when that answer may have
 * changed. Find keeps one entry per path, misses included, and StillThere compares the entry's
 * stamps and names with the present scene before it is reused.
 */
#include "app/autoplay/ScenePaths.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tw::autoplay {
namespace {

// Destroying an object moves it from one count to the other, so the sum grows only when something
// is made: 10 live and 5 released make 15, as do 9 and 6.
std::uint64_t ObjectsMade() {
    return static_cast<std::uint64_t>(HandleTable::LiveCount()) + HandleTable::Releases();
}

// Whether the object's chain of names up to its root spells path, as Scene::Find reads it.
bool Spells(const GameObject& object, std::string_view path) {
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    // Compares from the object upwards, last name first: for "/HudCanvas/StartPanel" the object
    // must be StartPanel and its parent HudCanvas, with nothing above it.
    const Transform* t = &object.GetTransform();
    while (true) {
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == ".") {
            if (slash == std::string_view::npos) {
                return false; // an empty root name finds nothing
            }
            path = path.substr(0, slash); // Transform::Find steps over these
            continue;
        }
        if (t == nullptr || t->GetGameObject().Name() != name) {
            return false;
        }
        t = t->Parent();
        if (slash == std::string_view::npos) {
            return t == nullptr;
        }
        path = path.substr(0, slash);
    }
}

} // namespace

bool ScenePaths::StillThere(const Entry& entry, const Scene& scene) {
    if (entry.scene != &scene || entry.parentChanges != scene.ParentChanges()) {
        return false;
    }
    // A miss has no object to check, so it holds only until another object is made.
    if (!entry.found) {
        return entry.made == ObjectsMade();
    }
    const GameObject* object = entry.object.Get();
    if (object == nullptr || !Spells(*object, entry.path)) {
        return false;
    }
    const Transform* root = &object->GetTransform();
    while (root->Parent() != nullptr) {
        root = root->Parent();
    }
    return !root->GetGameObject().IsBeingDestroyed();
}

GameObject* ScenePaths::Find(const Scene& scene, std::string_view path) {
    Entry* entry = nullptr;
    for (Entry& e : m_Entries) {
        if (e.path == path) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &m_Entries.emplace_back();
        entry->path = std::string(path);
    } else if (StillThere(*entry, scene)) {
        // A remembered miss returns here too, as null.
        return entry->object.Get();
    }
    ++m_Searches;
    GameObject* object = scene.Find(path);
    entry->object = object;
    entry->found = object != nullptr;
    entry->scene = &scene;
    entry->parentChanges = scene.ParentChanges();
    entry->made = ObjectsMade();
    return object;
}

} // namespace tw::autoplay
