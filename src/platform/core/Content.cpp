/*
 * Turns game.json, template files and scene files into object trees in two phases. Text is checked
 * and parsed first, then Build creates the objects and components and queues each component's JSON
 * in m_Pending. Resolve afterwards builds the templates that have no root yet and reads the queued
 * fields in order, so a reference can reach an object created later than the one that names it.
 * The queue holds pointers into the stored JSON, which must stay in place until Resolve has
 * finished. Problems found by the checks are thrown as SceneDataError with the file and, where
 * known, the object path and key.
 */
#include "platform/core/Content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace tw {
namespace {

// Build refuses an object with a key outside this list, so a key that Build or ApplyObjectKeys
// starts to read must be added here as well.
const char* const OBJECT_KEYS[] = {"name",     "tag",   "layer",      "active",   "position",
                                   "rotation", "scale", "components", "children", "template"};

bool IsObjectKey(std::string_view key) {
    return std::find(std::begin(OBJECT_KEYS), std::end(OBJECT_KEYS), key) != std::end(OBJECT_KEYS);
}

// A field's limit as scene data would write it: 100000, not 1e+05.
std::string LimitText(double limit) {
    // The size test keeps the cast within the range of long long and also sends infinities, which
    // equal their own floor, to FloatText.
    if (limit == std::floor(limit) && std::abs(limit) < 1e15) {
        return std::to_string(static_cast<long long>(limit));
    }
    return FloatText(static_cast<float>(limit));
}

// A slash separates the names in a reference path, so an object whose name held one could not be
// addressed.
bool IsObjectName(const Json& name) {
    return name.is_string() && !name.get<std::string>().empty() &&
           name.get<std::string>().find('/') == std::string::npos;
}

// The keys game.json may have; a new one is added here when something starts reading it.
const char* const MANIFEST_KEYS[] = {"layers", "tags", "templates", "animators", "physics", "scenes"};

glm::vec3 ReadVec3(const Json& j, const std::string& file, const std::string& path, const char* key) {
    try {
        // Scale alone may be a single number for all three axes: "scale": 2 gives {2, 2, 2}, while
        // "position": 2 goes on to the array check and is refused.
        if (j.is_number() && std::string_view(key) == "scale") {
            const float s = ReadFloat(j);
            return {s, s, s};
        }
        // The array and size tests come first because the element accesses after them need three
        // elements to exist.
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
            throw ValueError("expected an array of 3 numbers");
        }
        return {ReadFloat(j[0]), ReadFloat(j[1]), ReadFloat(j[2])};
    } catch (const ValueError& e) {
        // ValueError knows only what is wrong with the value; the file, object path and key are
        // added here.
        throw SceneDataError(file, path, key, e.what());
    }
}

// Reads a JSON text once before it is parsed for use, for what the parser lets through: a key written
// twice in one object (the parser would keep the last silently) and nesting deeper than MAX_JSON_DEPTH
// (copies and dumps of the value recurse).
class JsonChecker {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(number_integer_t) { return Value(); }
    bool number_unsigned(number_unsigned_t) { return Value(); }
    bool number_float(number_float_t, const string_t&) { return Value(); }
    bool string(string_t&) { return Value(); }
    bool binary(binary_t&) { return Value(); }
    bool start_object(std::size_t) { return Open(true); }
    // Runs for each member name before its value is read. The name is stored in the level before
    // the duplicate test, so the path that Fail builds ends in the repeated key.
    bool key(string_t& name) {
        Level& level = m_Levels.back();
        level.key = name;
        if (!level.keys.insert(name).second) {
            return Fail("the key \"" + name + "\" is written twice in one object");
        }
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }
    // A syntax error's place in the text is part of the parser's own message, so no member path is
    // reported with it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        m_Problem = std::string("not valid JSON: ") + e.what();
        m_Where.clear();
        return false;
    }

    const std::string& Problem() const { return m_Problem; }
    // Where the problem is, as members and indices from the top: "objects[2].components[0]".
    const std::string& Where() const { return m_Where; }

private:
    // One object or array that is still open. Objects use key, the member being read, and keys,
    // the names seen so far; arrays use index, the element being read.
    struct Level {
        bool isObject = false;
        std::size_t index = 0;
        std::string key;
        std::set<std::string, std::less<>> keys;
    };

    // Called after each finished value. In an array it moves index on to the next element, so
    // while the third element is being read index is 2.
    bool Value() {
        if (!m_Levels.empty() && !m_Levels.back().isObject) {
            ++m_Levels.back().index;
        }
        return true;
    }
    // Returning false stops the parser. With 256 levels already open, the next bracket or brace is
    // refused and m_Where stays empty.
    bool Open(bool isObject) {
        if (m_Levels.size() >= ContentLibrary::MAX_JSON_DEPTH) {
            m_Problem = "arrays and objects nest deeper than " +
                        std::to_string(ContentLibrary::MAX_JSON_DEPTH) + " levels";
            return false;
        }
        m_Levels.push_back(Level{isObject, 0, {}, {}});
        return true;
    }
    // The closed object or array is itself a value of the level around it, so it is popped first
    // and then counted there.
    bool Close() {
        m_Levels.pop_back();
        return Value();
    }
    // Joins the open levels from the outermost inwards. Levels with key "objects", index 2 and key
    // "name" give "objects[2].name"; a dot is put only before a member that is not the first part.
    bool Fail(std::string problem) {
        m_Problem = std::move(problem);
        for (const Level& level : m_Levels) {
            if (level.isObject) {
                m_Where += (m_Where.empty() ? "" : ".") + level.key;
            } else {
                m_Where += "[" + std::to_string(level.index) + "]";
            }
        }
        return false;
    }

    std::vector<Level> m_Levels;
    std::string m_Problem;
    std::string m_Where;
};

} // namespace

// Makes layer 0 usable by name before Define is called.
LayerTable::LayerTable() {
    m_Names[0] = "Default";
}

// Replaces the whole table, so "Default" remains only if names contains it. A name's position is
// its layer number, and names from position 32 on are not stored.
void LayerTable::Define(const std::vector<std::string>& names) {
    m_Names = {};
    for (std::size_t i = 0; i < names.size() && i < MAX_LAYERS; ++i) {
        m_Names[i] = names[i];
    }
}

int LayerTable::NameToLayer(std::string_view name) const {
    for (int i = 0; i < MAX_LAYERS; ++i) {
        // Unused slots hold empty strings; skipping them makes an empty name unknown instead of
        // matching the first free slot. If a name is listed twice, the lower layer number is
        // returned.
        if (!m_Names[static_cast<std::size_t>(i)].empty() && m_Names[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
    // The method returns a reference, so the empty answer for a number out of range needs a string
    // that outlives the call.
    static const std::string none;
    return layer >= 0 && layer < MAX_LAYERS ? m_Names[static_cast<std::size_t>(layer)] : none;
}

// Sets one bit per known layer: names on layers 0 and 3 give 1 | 8 = 9. Unknown names add no bit,
// so a list of only unknown names gives 0.
std::uint32_t LayerTable::Mask(std::initializer_list<std::string_view> names) const {
    std::uint32_t mask = 0;
    for (std::string_view n : names) {
        const int layer = NameToLayer(n);
        if (layer >= 0) {
            mask |= 1u << static_cast<unsigned>(layer);
        }
    }
    return mask;
}

// Reads references while the fields of one component are loaded.
class ContentLibrary::Resolver final : public LoadContext {
public:
    Resolver(ContentLibrary& library, const PendingFields& pending)
        : m_Library(library), m_Pending(pending) {}

    // Finds an object by path or throws ValueError, which Resolve turns into an error naming the
    // field. "/Gate/Door" is searched from the roots of the component's scene, "Skins/Hat" from
    // the pending entry's base, or in the scene if there is no base.
    GameObject* ResolveObject(std::string_view path) override {
        GameObject* found = nullptr;
        // Decided by the scene the component lives in, so a template copied into a game scene does
        // not count as one here.
        const bool inTemplate = m_Pending.scene == m_Library.m_TemplateScene.get();
        if (!path.empty() && path.front() == '/') {
            if (inTemplate) {
                throw ValueError("a template refers to its own objects by relative path, not \"" +
                                 std::string(path) + "\"");
            }
            found = m_Pending.scene->Find(path);
        } else if (m_Pending.base != nullptr) {
            if (Transform* t = m_Pending.base->GetTransform().Find(path)) {
                found = &t->GetGameObject();
            }
        } else {
            found = m_Pending.scene->Find(path);
        }
        if (found == nullptr) {
            throw ValueError("no object \"" + std::string(path) + "\"");
        }
        return found;
    }

    // FindTemplate also gives null for a template that is loaded but not built, which is why
    // Resolve builds them all before it reads a field.
    GameObject* ResolveTemplate(std::string_view name) override {
        GameObject* root = m_Library.FindTemplate(name);
        if (root == nullptr) {
            throw ValueError("no template \"" + std::string(name) + "\"");
        }
        return root;
    }

    const LayerTable* Layers() const override { return &m_Library.m_Layers; }

private:
    ContentLibrary& m_Library;
    const PendingFields& m_Pending;
};

ContentLibrary::ContentLibrary(const Time& time)
    : m_Time(time), m_TemplateScene(std::make_unique<Scene>(nullptr, time, false)) {}

ContentLibrary::~ContentLibrary() = default;

// Reads the text twice: JsonChecker sees the raw events, where a repeated key still shows, and the
// second pass makes the value. Both passes are told to ignore comments, so they accept the same
// texts. The label serves only to name the source in errors.
Json ContentLibrary::ParseText(std::string_view text, const std::string& label) {
    JsonChecker checker;
    if (!Json::sax_parse(text.begin(), text.end(), &checker, nlohmann::detail::input_format_t::json, true,
                         true)) {
        throw SceneDataError(label, "", checker.Where(), checker.Problem());
    }
    try {
        return Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::parse_error& e) {
        throw SceneDataError(label, "", "", std::string("not valid JSON: ") + e.what());
    }
}

Json ContentLibrary::ParseFile(const std::filesystem::path& file, const std::string& label) {
    // Binary mode hands the bytes to the parser without line-ending translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw SceneDataError(label, "", "", "cannot open the file");
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ParseText(buffer.str(), label);
}

// Adds the built-in tags the list lacks, so m_Tags is not empty afterwards. ApplyObjectKeys checks
// tag names only when m_Tags has entries, so before this call it accepts any tag string.
void ContentLibrary::DefineTags(const std::vector<std::string>& tags) {
    m_Tags = tags;
    for (const char* builtIn : {"Untagged", "MainCamera", "Player"}) {
        if (std::find(m_Tags.begin(), m_Tags.end(), builtIn) == m_Tags.end()) {
            m_Tags.emplace_back(builtIn);
        }
    }
}

// The order of steps matters: layers and tags must be defined and all template files parsed before
// the first scene is built, because Build looks them up. Reading fields comes last, in Resolve.
void ContentLibrary::LoadDirectory(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    m_Directory = contentDir;
    const std::string manifestLabel = (contentDir / "game.json").string();
    m_Manifest = ParseFile(contentDir / "game.json", manifestLabel);
    if (!m_Manifest.is_object()) {
        throw SceneDataError(manifestLabel, "", "",
                             "expected an object of layers, tags, templates and scenes");
    }
    // A misspelt key would otherwise be passed over in silence. Animators and physics only pass
    // this check here; their data can be read through Manifest().
    for (const auto& item : m_Manifest.items()) {
        const std::string& key = item.key();
        if (std::find_if(std::begin(MANIFEST_KEYS), std::end(MANIFEST_KEYS),
                         [&key](const char* k) { return key == k; }) == std::end(MANIFEST_KEYS)) {
            throw SceneDataError(manifestLabel, "", key, "unknown key \"" + key + "\"");
        }
    }
    // A key that is absent gives an empty list; one that is present must be an array holding only
    // strings.
    auto strings = [&](const char* key) {
        std::vector<std::string> out;
        const Json& list = m_Manifest.value(key, Json::array());
        if (!list.is_array()) {
            throw SceneDataError(manifestLabel, "", key, "expected an array of names");
        }
        for (const Json& item : list) {
            if (!item.is_string()) {
                throw SceneDataError(manifestLabel, "", key, "expected an array of names");
            }
            out.push_back(item.get<std::string>());
        }
        return out;
    };
    DefineLayers(strings("layers"));
    DefineTags(strings("tags"));

    std::string templateDir = "templates";
    if (m_Manifest.contains("templates")) {
        const Json& named = m_Manifest["templates"];
        if (!named.is_string() || named.get<std::string>().empty()) {
            throw SceneDataError(manifestLabel, "", "templates", "expected the name of the templates folder");
        }
        templateDir = named.get<std::string>();
        // A folder named in the manifest must exist, while the default "templates" folder may be
        // absent, in which case no templates are loaded.
        if (!fs::is_directory(contentDir / templateDir)) {
            throw SceneDataError(manifestLabel, "", "templates",
                                 "no folder \"" + (contentDir / templateDir).string() + "\"");
        }
    }
    if (fs::is_directory(contentDir / templateDir)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(contentDir / templateDir)) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no guaranteed order; sorting makes the file reported as the
        // second of two equal names the same on every run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Subfolders do not become part of the name, so a/Gate.json and b/Gate.json both mean
            // "Gate" and the second one is refused.
            const std::string name = file.stem().string();
            if (m_Templates.count(name) != 0) {
                throw SceneDataError(file.string(), "", "", "a second template named \"" + name + "\"");
            }
            // Only the data is stored here. Objects are made once all templates are known, so a
            // template may contain one whose file sorts later.
            m_Templates[name] = TemplateSource{ParseFile(file, file.string()), file.string(), nullptr, false};
        }
    }
    // A scene is one file or a list of files that together make one scene (so subsystems can keep
    // their objects apart); references may cross between the files of one scene.
    const Json& scenes = m_Manifest.value("scenes", Json::array());
    if (!scenes.is_array() || scenes.empty()) {
        throw SceneDataError(manifestLabel, "", "scenes",
                             "expected an array of scene files, the first the one the game starts in");
    }
    for (const Json& entry : scenes) {
        std::vector<std::string> files;
        if (entry.is_string()) {
            files.push_back(entry.get<std::string>());
        } else if (entry.is_array() && !entry.empty() &&
                   std::all_of(entry.begin(), entry.end(), [](const Json& j) { return j.is_string(); })) {
            for (const Json& f : entry) {
                files.push_back(f.get<std::string>());
            }
        } else {
            throw SceneDataError(manifestLabel, "", "scenes",
                                 "each scene is a file name or a list of file names");
        }
        // One Scene per manifest entry, shared by all files of that entry; their roots are added
        // in the order listed.
        m_Scenes.push_back(std::make_unique<Scene>(nullptr, m_Time, false));
        for (const std::string& sceneFile : files) {
            const fs::path file = contentDir / sceneFile;
            // Each document has its own heap allocation because m_Pending keeps pointers into it;
            // growing the vector moves the unique_ptr but not the Json.
            m_SceneJson.push_back(std::make_unique<Json>(ParseFile(file, file.string())));
            const Json& sceneJson = *m_SceneJson.back();
            if (!sceneJson.is_object() || !sceneJson.contains("objects") ||
                !sceneJson["objects"].is_array()) {
                throw SceneDataError(file.string(), "", "objects",
                                     "a scene file is an object with an \"objects\" array");
            }
            for (const Json& object : sceneJson["objects"]) {
                Build(*m_Scenes.back(), object, file.string(), nullptr, nullptr, false);
            }
        }
    }
    for (auto& [name, source] : m_Templates) {
        BuildTemplate(name);
    }
    Resolve();
}

// Unlike LoadDirectory, a name that is already in use replaces the earlier entry and resets its
// root instead of throwing.
void ContentLibrary::AddTemplateText(const std::string& name, std::string_view text,
                                     const std::string& fileLabel) {
    m_Templates[name] = TemplateSource{ParseText(text, fileLabel), fileLabel, nullptr, false};
}

void ContentLibrary::AddSceneText(std::string_view text, const std::string& fileLabel, int sceneIndex) {
    m_SceneJson.push_back(std::make_unique<Json>(ParseText(text, fileLabel)));
    // Any index outside the existing scenes, including the default -1, starts a new scene at the
    // end. With two scenes, index 1 adds to the second, while 2 or -1 creates a third.
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(m_Scenes.size())) {
        m_Scenes.push_back(std::make_unique<Scene>(nullptr, m_Time, false));
        sceneIndex = static_cast<int>(m_Scenes.size()) - 1;
    }
    Scene& scene = *m_Scenes[static_cast<std::size_t>(sceneIndex)];
    const Json& sceneJson = *m_SceneJson.back();
    if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array()) {
        throw SceneDataError(fileLabel, "", "objects", "a scene file is an object with an \"objects\" array");
    }
    for (const Json& object : sceneJson["objects"]) {
        Build(scene, object, fileLabel, nullptr, nullptr, false);
    }
}

// Returns the template's single root in m_TemplateScene, building it on the first call. The name
// must already be in m_Templates, since the lookup result is used without a test.
GameObject& ContentLibrary::BuildTemplate(const std::string& name) {
    auto it = m_Templates.find(name);
    TemplateSource& source = it->second;
    if (source.root != nullptr) {
        return *source.root;
    }
    if (source.building) {
        throw SceneDataError(source.file, "", "template",
                             "template \"" + name + "\" contains a copy of itself");
    }
    // Set before Build so that Build, on meeting this name further down, throws instead of
    // recursing without end.
    source.building = true;
    GameObject& root = Build(*m_TemplateScene, source.json, source.file, nullptr, nullptr, true);
    // The root takes the name the template is registered under, even if its data has a different
    // "name".
    root.SetName(name);
    source.building = false;
    source.root = &root;
    return root;
}

// Gives null both for an unknown name and for a template that has not been built yet.
GameObject* ContentLibrary::FindTemplate(std::string_view name) const {
    auto it = m_Templates.find(name);
    return it != m_Templates.end() ? it->second.root : nullptr;
}

std::vector<GameObject*> ContentLibrary::TemplateRoots() const {
    std::vector<GameObject*> roots;
    for (const auto& [name, source] : m_Templates) {
        if (source.root != nullptr) {
            roots.push_back(source.root);
        }
    }
    return roots;
}

// Holds entries only for objects built without a parent; for others the result is an empty string.
std::string ContentLibrary::FileOf(const GameObject& root) const {
    auto it = m_RootFiles.find(&root);
    return it != m_RootFiles.end() ? it->second : std::string();
}

std::vector<GameObject*> ContentLibrary::SceneRoots(int index) const {
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned number
    // and fails the same way.
    return m_Scenes.at(static_cast<std::size_t>(index))->Roots();
}

// Changes only what the JSON mentions. The same method can therefore fill a new object and lay
// changes over a template copy, whose other values stay as the template set them.
void ContentLibrary::ApplyObjectKeys(GameObject& object, const Json& json, const std::string& file) {
    // Taken before a rename, so errors show the path the object had on entry.
    const std::string path = object.Path();
    if (json.contains("name")) {
        if (!IsObjectName(json["name"])) {
            throw SceneDataError(file, path, "name", "expected a non-empty name without '/'");
        }
        object.SetName(json["name"].get<std::string>());
    }
    if (json.contains("tag")) {
        if (!json["tag"].is_string()) {
            throw SceneDataError(file, path, "tag", "expected a tag name");
        }
        const std::string tag = json["tag"].get<std::string>();
        if (!m_Tags.empty() && std::find(m_Tags.begin(), m_Tags.end(), tag) == m_Tags.end()) {
            throw SceneDataError(file, path, "tag", "unknown tag \"" + tag + "\"");
        }
        object.SetTag(tag);
    }
    if (json.contains("layer")) {
        const int layer =
            json["layer"].is_string() ? m_Layers.NameToLayer(json["layer"].get<std::string>()) : -1;
        if (layer < 0) {
            throw SceneDataError(file, path, "layer", "unknown layer " + json["layer"].dump());
        }
        object.SetLayer(layer);
    }
    if (json.contains("active")) {
        if (!json["active"].is_boolean()) {
            throw SceneDataError(file, path, "active", "expected true or false");
        }
        object.SetActive(json["active"].get<bool>());
    }
    Transform& t = object.GetTransform();
    if (json.contains("position")) {
        t.SetLocalPosition(ReadVec3(json["position"], file, path, "position"));
    }
    if (json.contains("rotation")) {
        t.SetLocalEulerAngles(ReadVec3(json["rotation"], file, path, "rotation"));
    }
    if (json.contains("scale")) {
        t.SetLocalScale(ReadVec3(json["scale"], file, path, "scale"));
    }
}

// Creates or finds the components and queues their fields without reading them. With
// mergeIntoExisting, an entry changes the first component of the same type and a new one is added
// only if there is none; without it, each entry adds a component.
void ContentLibrary::AddComponents(GameObject& object, const Json& components, const std::string& file,
                                   GameObject* base, Scene& scene, bool mergeIntoExisting) {
    if (!components.is_array()) {
        throw SceneDataError(file, object.Path(), "components", "expected an array of components");
    }
    for (const Json& c : components) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            throw SceneDataError(file, object.Path(), "components", "each component needs a \"type\" name");
        }
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Global().Find(typeName);
        if (type == nullptr) {
            throw SceneDataError(file, object.Path(), typeName,
                                 "unknown component type \"" + typeName + "\"");
        }
        Component* target = nullptr;
        if (mergeIntoExisting) {
            for (const auto& existing : object.Components()) {
                if (existing->GetTypeInfo() == type) {
                    target = existing.get();
                    break;
                }
            }
        }
        if (target == nullptr) {
            target = object.AddComponent(*type);
        }
        // The order of the queue decides which value wins. A template copy's own fields are queued
        // before its overrides, so if the template sets m_FireRate to 1 and the copy to 2, Resolve
        // writes 1 and then 2. The address of c must stay valid until then.
        m_Pending.push_back(PendingFields{target, &c, file, base, &scene});
    }
}

// Builds one object with its subtree and queues its component fields. For a template copy it calls
// itself on the template's data with the same parent, then applies the changes written next to
// "template". base is the object relative references start from; null means they are searched in
// the scene.
GameObject& ContentLibrary::Build(Scene& scene, const Json& json, const std::string& file, Transform* parent,
                                  GameObject* base, bool inTemplate) {
    const std::string where = parent != nullptr ? parent->GetGameObject().Path() : std::string();
    if (!json.is_object()) {
        throw SceneDataError(file, where, "", "an object must be a JSON object");
    }
    // A root has depth 1 and each ancestor adds one, so 64 levels pass and an object with 64
    // ancestors is refused. Template copies are counted where they are placed, not from their own
    // root.
    int depth = 1;
    for (const Transform* t = parent; t != nullptr; t = t->Parent()) {
        ++depth;
    }
    if (depth > MAX_OBJECT_DEPTH) {
        throw SceneDataError(file, where, "children",
                             "objects nest deeper than " + std::to_string(MAX_OBJECT_DEPTH) + " levels");
    }
    // Must come before the key check, whose message reads the name as a string; a name of another
    // type would raise the JSON library's own exception there.
    if (json.contains("name") && !IsObjectName(json["name"])) {
        throw SceneDataError(file, where + "/?", "name", "expected a non-empty name without '/'");
    }
    for (const auto& [key, value] : json.items()) {
        if (!IsObjectKey(key)) {
            const std::string name = json.value("name", std::string("?"));
            throw SceneDataError(file, where + "/" + name, key, "unknown key \"" + key + "\"");
        }
    }
    GameObject* object = nullptr;
    if (json.contains("template")) {
        if (!json["template"].is_string()) {
            throw SceneDataError(file, where, "template", "expected a template name");
        }
        const std::string name = json["template"].get<std::string>();
        auto it = m_Templates.find(name);
        if (it == m_Templates.end()) {
            throw SceneDataError(file, where + "/" + json.value("name", name), "template",
                                 "no template \"" + name + "\"");
        }
        // Catches indirect cycles too: if A contains B and B contains A, A is still marked when
        // B's child asks for it. The mark is removed after the copy, so the same template may
        // appear many times side by side.
        if (it->second.building) {
            throw SceneDataError(file, where, "template",
                                 "template \"" + name + "\" contains a copy of itself");
        }
        it->second.building = true;
        // The copy is built from the template's own data, so its references resolve inside the copy.
        object = &Build(scene, it->second.json, it->second.file, parent, nullptr, true);
        it->second.building = false;
        // Without a name of its own the copy is called after the template, not by the "name"
        // inside the template's data.
        if (!json.contains("name")) {
            object->SetName(name);
        }
        ApplyObjectKeys(*object, json, file);
        if (json.contains("components")) {
            // References in the overrides start at the copy's root, so they can name objects
            // inside the copy by relative path.
            AddComponents(*object, json["components"], file, object, scene, true);
        }
    } else {
        object = &scene.CreateObject(json.value("name", std::string("Object")), parent);
        // The first object made from a template's data becomes the base for everything below it.
        // In plain scene data base stays null.
        if (inTemplate && base == nullptr) {
            base = object;
        }
        ApplyObjectKeys(*object, json, file);
        if (json.contains("components")) {
            AddComponents(*object, json["components"], file, base, scene, false);
        }
    }
    // Only roots are recorded, as FileOf is meant for them.
    if (parent == nullptr) {
        m_RootFiles.emplace(object, file);
    }
    if (json.contains("children")) {
        const Json& children = json["children"];
        if (!children.is_array()) {
            throw SceneDataError(file, object->Path(), "children", "expected an array of objects");
        }
        for (const Json& child : children) {
            // Children written next to "template" are added after those the template brought
            // along, and their relative references start at the copy's root. Other children
            // inherit the base of their parent.
            Build(scene, child, file, &object->GetTransform(), json.contains("template") ? object : base,
                  inTemplate);
        }
    }
    return *object;
}

// Must run after texts are added, and may be called again after adding more, since only the queued
// entries are read.
void ContentLibrary::Resolve() {
    // Building a template queues its fields as well, so this has to come before the loop over
    // m_Pending. Templates that already have a root are left as they are.
    for (auto& [name, source] : m_Templates) {
        BuildTemplate(name);
    }
    // Fields are read once every object exists, so references may point anywhere in the file.
    for (std::size_t i = 0; i < m_Pending.size(); ++i) {
        const PendingFields& p = m_Pending[i];
        const TypeInfo& type = *p.component->GetTypeInfo();
        const std::string path = p.component->GetGameObject().Path();
        Resolver resolver(*this, p);
        for (const auto& [key, value] : p.fields->items()) {
            // AddComponents has already used "type" to choose the component; it is not a field.
            if (key == "type") {
                continue;
            }
            // Goes through SetEnabled instead of the field table, so a reflected field of that
            // name would not be reached from scene data.
            if (key == "enabled") {
                if (!value.is_boolean()) {
                    throw SceneDataError(p.file, path, type.name + ".enabled", "expected true or false");
                }
                p.component->SetEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* field = type.FindField(key);
            if (field == nullptr) {
                throw SceneDataError(p.file, path, type.name + "." + key, "unknown field");
            }
            try {
                // Reflection gives the member's address inside this component, and the field's
                // type converts the JSON and writes it there, asking the resolver for objects,
                // templates or layers when it needs them.
                void* member = field->Get(static_cast<void*>(p.component));
                field->type->Load(member, value, resolver);
                if ((field->min || field->max) && value.is_number()) {
                    // The limits are compared with the number as written in the JSON, after Load
                    // has stored it; values that are not JSON numbers skip this test.
                    const double v = value.get<double>();
                    if ((field->min && v < *field->min) || (field->max && v > *field->max)) {
                        throw ValueError("value " + value.dump() + " is outside " + LimitText(*field->min) +
                                         ".." + LimitText(*field->max));
                    }
                }
            } catch (const ValueError& e) {
                throw SceneDataError(p.file, path, type.name + "." + key, e.what());
            }
        }
    }
    // Dropping the entries keeps a later Resolve from writing the same fields again.
    m_Pending.clear();
}

} // namespace tw
