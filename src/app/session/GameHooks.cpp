#include "app/session/GameHooks.h"

#include "app/session/ScenarioRunner.h"
#include "app/session/StatePath.h"
#include "game/core/Player.h"
#include "game/core/PlayerData.h"
#include "platform/core/Reflection.h"

#include <optional>
#include <utility>

namespace tw {

void InstallGameScenarioHooks() {
    ScenarioHooks& hooks = GameScenarioHooks();
    hooks.addRoots = [previous = std::move(hooks.addRoots)](StateReader& reader) {
        if (previous) {
            previous(reader);
        }
        reader.AddRoot("save", []() -> std::optional<Json> {
            if (!PlayerData::m_Player) {
                return std::nullopt;
            }
            return DumpRecord(*ValueTypeOf<Player>().Record(), &*PlayerData::m_Player);
        });
    };
}

} // namespace tw
