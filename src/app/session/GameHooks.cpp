/*
 * Plugs the game into the scenario runner by filling in its shared set of callbacks. They find the
 * leader, the camera's yaw and a pressable button, and add three JSON roots: the save, the
 * analytics events and the army. The callbacks look their objects up each time they run, so they
 * can be installed before a session exists. A root gives nullopt when the object it reads is not
 * there.
 */
#include "app/session/GameHooks.h"

#include "app/session/ScenarioRunner.h"
#include "app/session/StatePath.h"
#include "game/army/PlayerController.h"
#include "game/core/Player.h"
#include "game/core/PlayerData.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/ui/UiComponents.h"

#include <algorithm>
#include <fstream>
#include <glm/geometric.hpp>
#include <optional>
#include <utility>

namespace tw {

// Call once: each call wraps the addRoots hook already in place, so a second call would add the
// same three roots twice.
void InstallGameScenarioHooks() {
    ScenarioHooks& hooks = GameScenarioHooks();
    hooks.leader = [](Engine&) -> GameObject* {
        const PlayerController* army = PlayerController::instance.Get();
        CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
        return leader != nullptr ? &leader->GetGameObject() : nullptr;
    };
    // Unlike the leader and press hooks, which are overwritten, a yaw hook that is already set is
    // kept.
    if (!hooks.cameraYaw) {
        hooks.cameraYaw = [](Engine& engine) {
            const Camera* camera = Camera::Main(engine.GetScene());
            return camera != nullptr ? YawDegrees(camera->GetTransform().Rotation()) : 0.0f;
        };
    }
    // A tap on a HUD button: false when the object has none or it cannot be pressed now.
    hooks.press = [](Engine&, GameObject& object) {
        UIButton* button = object.GetComponent<UIButton>();
        return button != nullptr && button->Press();
    };
    // The capture takes over the old hook before the assignment replaces it, so roots added by
    // earlier installers are kept and come first.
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
        // The analytics file's events in order, one object per line: "analytics.3.name".
        reader.AddRoot("analytics", []() -> std::optional<Json> {
            Engine* engine = Engine::TryGet();
            if (engine == nullptr) {
                return std::nullopt;
            }
            // The file is read again at each query, so events written since the last one appear. A
            // file that cannot be opened gives an empty array.
            std::ifstream in(engine->Settings().File().parent_path() / std::string(ANALYTICS_FILE_NAME));
            Json events = Json::array();
            std::string line;
            while (std::getline(in, line)) {
                // With exceptions turned off, a line that cannot be parsed becomes a discarded
                // value. It still takes up a place, so later indexes keep matching the line order.
                events.push_back(Json::parse(line, nullptr, false));
            }
            return events;
        });
        // The file of characters: "army.gaps.2" is the distance from character 3 to character 2.
        reader.AddRoot("army", []() -> std::optional<Json> {
            const PlayerController* army = PlayerController::instance.Get();
            if (army == nullptr) {
                return std::nullopt;
            }
            Json positions = Json::array();
            Json gaps = Json::array();
            float maxGap = 0.0f;
            float minGap = 0.0f;
            const CharController* ahead = nullptr;
            for (const Ref<CharController>& ref : army->m_SpawnedCharacters) {
                const CharController* character = ref.Get();
                // An expired reference is skipped and ahead stays as it was, so the next gap spans
                // the hole and later indexes move down by one.
                if (character == nullptr) {
                    continue;
                }
                const glm::vec3 p = character->GetTransform().Position();
                positions.push_back(Json::array({FloatJson(p.x), FloatJson(p.y), FloatJson(p.z)}));
                if (ahead != nullptr) {
                    const float gap = glm::distance(ahead->GetTransform().Position(), p);
                    // The first gap replaces the starting 0, which would otherwise always be the
                    // minimum, so this test must come before the push. Characters at 0, 1 and 3
                    // along a line give gaps 1 and 2, a minimum of 1 and a maximum of 2; with
                    // fewer than two characters both stay 0.
                    minGap = gaps.empty() ? gap : std::min(minGap, gap);
                    maxGap = std::max(maxGap, gap);
                    gaps.push_back(FloatJson(gap));
                }
                ahead = character;
            }
            // The size comes from the controller and not from this loop, so do not assume it
            // equals the length of positions.
            return Json::object({{"size", army->SnakeSize()},
                                 {"max", army->m_MaxSnakeSize},
                                 {"positions", positions},
                                 {"gaps", gaps},
                                 {"min_gap", FloatJson(minGap)},
                                 {"max_gap", FloatJson(maxGap)}});
        });
    };
}

} // namespace tw
