#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
class GameObject;
class Scene;
} // namespace tw

namespace tw::autoplay {

// Objects by absolute path ("/HudCanvas/StartPanel"), as Scene::Find gives them, without a walk over the
// whole scene each time the bot looks. What a path found is kept while it stays there: alive, its root not
// being destroyed, the names up its chain still those of the path, and no object moved to another parent
// since (a move can put an earlier object in its way). Objects made later come after it: Find takes the
// first root, and the first child, of a name, and both lists keep the order things were made in (only a
// second root of the same name, earlier in the scene, that gains the path later would be missed; the
// game's screens and markers have one root each). A path that found nothing is searched again once
// objects were made or moved since.
class ScenePaths {
public:
    GameObject* Find(const Scene& scene, std::string_view path);
    // Searches that walked the scene, for tests.
    std::uint64_t Searches() const { return m_Searches; }

private:
    struct Entry {
        std::string path;
        Ref<GameObject> object;
        bool found = false;
        const Scene* scene = nullptr;
        std::uint64_t parentChanges = 0;
        std::uint64_t made = 0; // objects ever made, when searched
    };
    static bool StillThere(const Entry& entry, const Scene& scene);
    std::vector<Entry> m_Entries;
    std::uint64_t m_Searches = 0;
};

} // namespace tw::autoplay
