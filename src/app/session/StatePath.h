#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// Reads game state by path, for scenario dumps and expectations:
//   save.m_CoinCount                 a member of a named root (the save record)
//   settings.TutorialID              a stored setting, as stored (int or string)
//   GameManager.m_CurrentGameState   a field of the scene's single component of that type
//   /Farm/Plot:FarmAreaController.m_UnlockPrice   a field of a component on an object
//   PlayerController.m_SpawnedCharacters.1.position   list index, then through the reference
// After an object (a path, a component, a reference): position, rotation_y (yaw in degrees), active
// (in hierarchy), name, or a component type name and on into its fields.
class StateReader {
public:
    StateReader(Engine& engine, SettingsStore& settings) : m_Engine(engine), m_Settings(settings) {}

    void AddRoot(std::string name, std::function<std::optional<Json>()> read) {
        m_Roots[std::move(name)] = std::move(read);
    }

    struct Value {
        Json json;
        std::optional<long long> enumValue; // set when the value is an enumeration (json holds its name)
    };
    // The value, or nothing with the reason in error.
    std::optional<Value> Read(std::string_view path, std::string& error) const;
    // Whole stored settings, each as stored.
    Json AllSettings() const;

private:
    Engine& m_Engine;
    SettingsStore& m_Settings;
    std::map<std::string, std::function<std::optional<Json>()>, std::less<>> m_Roots;
};

} // namespace tw
