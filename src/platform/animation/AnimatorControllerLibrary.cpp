/*
 * Turns JSON controller files into a map of parsed controllers keyed by name, which callers then
 * query by name. Folder loading and text loading both end in Add, which refuses a name already
 * held. Errors surface as exceptions, and controllers added before a failure stay in the map.
 */
#include "platform/animation/AnimatorControllerLibrary.h"

#include "platform/core/Content.h"

#include <algorithm>

namespace tw {

void AnimatorControllerLibrary::Load(const ContentLibrary& content) {
    if (content.Directory().empty()) {
        return;
    }
    const Json& manifest = content.Manifest();
    std::string folder = "animators";
    if (manifest.is_object() && manifest.contains("animators")) {
        // A missing key keeps the default folder, but a key that is present and empty or not a
        // string throws instead of falling back.
        if (!manifest["animators"].is_string() || manifest["animators"].get<std::string>().empty()) {
            throw SceneDataError((content.Directory() / "game.json").string(), "", "animators",
                                 "expected the name of the folder of animation controllers");
        }
        folder = manifest["animators"].get<std::string>();
    }
    LoadDirectory(content.Directory() / folder);
}

void AnimatorControllerLibrary::LoadDirectory(const std::filesystem::path& directory) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(directory)) {
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // Subfolders are not searched, and the extension match is case-sensitive: "Hero.json"
        // loads as "Hero", "Hero.JSON" is skipped.
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    // Sorted, so the first of two clashing names is always the same one.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        Add(file.stem().string(), ContentLibrary::ParseFile(file, file.string()), file.string());
    }
}

void AnimatorControllerLibrary::AddControllerText(const std::string& name, std::string_view text,
                                                  const std::string& fileLabel) {
    Add(name, ContentLibrary::ParseText(text, fileLabel), fileLabel);
}

void AnimatorControllerLibrary::Add(const std::string& name, const Json& json, const std::string& fileLabel) {
    if (m_Controllers.count(name) != 0) {
        throw SceneDataError(fileLabel, "", "", "a second animation controller named \"" + name + "\"");
    }
    // Parse runs before the map slot is created, so a throw leaves no null entry behind.
    m_Controllers[name] = AnimatorController::Parse(json, name, fileLabel);
}

// The library keeps ownership; the pointer survives later additions because each controller has
// its own heap allocation.
const AnimatorController* AnimatorControllerLibrary::Find(std::string_view name) const {
    const auto it = m_Controllers.find(name);
    return it != m_Controllers.end() ? it->second.get() : nullptr;
}

std::vector<std::string> AnimatorControllerLibrary::Names() const {
    std::vector<std::string> names;
    names.reserve(m_Controllers.size());
    // Map order makes the result sorted by name, whatever the loading order.
    for (const auto& [name, controller] : m_Controllers) {
        names.push_back(name);
    }
    return names;
}

} // namespace tw
