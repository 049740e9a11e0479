#pragma once

#include "platform/animation/AnimatorController.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class ContentLibrary;

// Every animation controller of the game, read and checked at start-up (format: AnimatorController.h).
class AnimatorControllerLibrary {
public:
    // Reads every *.json file in the content directory's animators folder (the manifest's "animators"
    // key, default "animators"); a missing folder holds none. Throws SceneDataError.
    void Load(const ContentLibrary& content);
    void LoadDirectory(const std::filesystem::path& directory);
    // For tests and tools: one controller from text. Throws SceneDataError naming fileLabel.
    void AddControllerText(const std::string& name, std::string_view text, const std::string& fileLabel);

    const AnimatorController* Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    std::size_t Count() const { return m_Controllers.size(); }

private:
    void Add(const std::string& name, const Json& json, const std::string& fileLabel);

    std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> m_Controllers;
};

} // namespace tw
