#pragma once

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Named physics layers (at most 32) and the tags scene data may use.
class LayerTable {
public:
    static constexpr int MAX_LAYERS = 32;
    LayerTable();
    void Define(const std::vector<std::string>& names);
    int NameToLayer(std::string_view name) const; // -1 when unknown
    const std::string& LayerToName(int layer) const;
    std::uint32_t Mask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, MAX_LAYERS> m_Names;
};

// The game's scene data: templates and scenes read from JSON (comments allowed), checked whole before
// anything runs. Templates and scenes live in scenes that never run; the engine copies them.
//
// An object is written as
//   { "name": "Gate", "tag": "Gate", "layer": "Default", "active": true,
//     "position": [0, 0, 40], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "GateController", "m_OpenTime": 0.5 } ],
//     "children": [ ... ] }
// or as a copy of a template with changes: { "template": "Cannon", "name": "CannonLeft",
// "position": [...], "components": [ { "type": "CannonController", "m_FireRate": 2 } ] }.
// A template file holds one such object; its file name (without .json) is the template's name.
// References name objects by path: "/Root/Child" from the scene's roots, or relative ("Skins/Hat") from
// the root of the template the field was written in. Templates are referred to by name.
class ContentLibrary {
public:
    // Deeper JSON texts and object hierarchies are refused with a SceneDataError.
    static constexpr std::size_t MAX_JSON_DEPTH = 256;
    static constexpr int MAX_OBJECT_DEPTH = 64;

    explicit ContentLibrary(const Time& time);
    ~ContentLibrary();

    // Reads <dir>/game.json: { "layers": [...], "tags": [...], "templates": "templates",
    // "scenes": ["scenes/Home.json", ["scenes/A.json", "scenes/A-more.json"]], ... }: each scene is a file
    // or a list of files that make one scene. Throws SceneDataError.
    void LoadDirectory(const std::filesystem::path& contentDir);

    // Pieces for tests and tools: add texts, then Resolve() reads every field.
    void DefineLayers(const std::vector<std::string>& names) { m_Layers.Define(names); }
    void DefineTags(const std::vector<std::string>& tags);
    void AddTemplateText(const std::string& name, std::string_view text, const std::string& fileLabel);
    // Adds a file's objects to scene number sceneIndex (a new scene when it equals SceneCount()).
    void AddSceneText(std::string_view text, const std::string& fileLabel, int sceneIndex = -1);
    void Resolve();

    GameObject* FindTemplate(std::string_view name) const;
    // Every template's root, by name.
    std::vector<GameObject*> TemplateRoots() const;
    // The file a template or scene root object was read from (for error messages of later checks).
    std::string FileOf(const GameObject& root) const;
    int SceneCount() const { return static_cast<int>(m_Scenes.size()); }
    // The roots of scene data number index, in file order.
    std::vector<GameObject*> SceneRoots(int index) const;
    const LayerTable& Layers() const { return m_Layers; }
    const Json& Manifest() const { return m_Manifest; }
    const std::filesystem::path& Directory() const { return m_Directory; }
    static Json ParseFile(const std::filesystem::path& file, const std::string& label);
    static Json ParseText(std::string_view text, const std::string& label);

private:
    struct TemplateSource {
        Json json;
        std::string file;
        GameObject* root = nullptr;
        bool building = false;
    };
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string file;
        GameObject* base; // relative references start here; none means the scene's roots
        Scene* scene;
    };
    class Resolver;

    GameObject& Build(Scene& scene, const Json& json, const std::string& file, Transform* parent,
                      GameObject* base, bool inTemplate);
    void ApplyObjectKeys(GameObject& object, const Json& json, const std::string& file);
    void AddComponents(GameObject& object, const Json& components, const std::string& file, GameObject* base,
                       Scene& scene, bool mergeIntoExisting);
    GameObject& BuildTemplate(const std::string& name);

    const Time& m_Time;
    LayerTable m_Layers;
    std::vector<std::string> m_Tags;
    Json m_Manifest;
    std::filesystem::path m_Directory;
    std::unique_ptr<Scene> m_TemplateScene;
    std::map<std::string, TemplateSource, std::less<>> m_Templates;
    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::vector<std::unique_ptr<Json>> m_SceneJson;
    std::vector<PendingFields> m_Pending;
    std::map<const GameObject*, std::string> m_RootFiles;
};

} // namespace tw
