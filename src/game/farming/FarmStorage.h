#pragma once

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/SettingsStore.h"

#include <string>
#include <string_view>

// The plots' and crops' stored keys. A store that fails keeps the game going: the value stays in memory
// for this run and the next write tries again.
namespace farm_storage {

inline void StoreInt(std::string_view key, int value) {
    try {
        tw::Engine::Get().Settings().SetInt(key, value);
    } catch (const tw::StorageError& e) {
        tw::LogWarning(std::string("could not store ") + std::string(key) + ": " + e.what());
    }
}

inline void StoreString(std::string_view key, std::string_view value) {
    try {
        tw::Engine::Get().Settings().SetString(key, value);
    } catch (const tw::StorageError& e) {
        tw::LogWarning(std::string("could not store ") + std::string(key) + ": " + e.what());
    }
}

} // namespace farm_storage
