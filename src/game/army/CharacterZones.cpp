/*
 * Turns a character's contact with a tagged trigger volume into a game action. A fixed table pairs
 * a zone tag with an enter and a leave handler, and states for both sides whether followers count
 * or just the leader. Enter and Leave share one path: look the tag up, pick the side, check the
 * leader rule, call the handler. Handlers keep no state; they look for their target on the zone,
 * on its parents or in a global instance, and do nothing when it is absent. ValidateContent holds
 * the table against the tags the content declares, since a tag mismatch would otherwise just make
 * a zone silent.
 */
#include "game/army/CharacterZones.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/GateController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

using Answers = CharacterZone::Answers;

// Without a GameManager this counts as gathering, so crops still come into reach in a scene that
// has none.
bool InGathering() {
    const GameManager* game = GameManager::instance.Get();
    return game == nullptr || game->m_CurrentGameState == GameState::Gathering;
}

// An enemy's detection volume: the enemy may attack the character while it is inside.
void EnterEnemyArea(CharController& character, const tw::GameObject& zone) {
    if (EnemyBase* enemy = zone.GetComponentInParent<EnemyBase>()) {
        enemy->AddAttackable(&character);
    }
}

// Uses the same parent lookup as entering, so the enemy that was given the character is the one
// that gives it up again.
void LeaveEnemyArea(CharController& character, const tw::GameObject& zone) {
    if (EnemyBase* enemy = zone.GetComponentInParent<EnemyBase>()) {
        enemy->RemoveAttackable(&character);
    }
}

// A crop's volume: crops come into reach only while gathering; those already in reach stay through a battle.
void EnterCrop(CharController& character, const tw::GameObject& zone) {
    if (InGathering()) {
        if (FarmController* crop = zone.GetComponent<FarmController>()) {
            character.m_HarvestTarget.emplace_back(crop);
        }
    }
}

// No game state test here: a crop reached while gathering must also leave the list when its volume
// is left during a battle. One entry goes per call, matching the one that entering adds.
void LeaveCrop(CharController& character, const tw::GameObject& zone) {
    const FarmController* crop = zone.GetComponent<FarmController>();
    auto& reach = character.m_HarvestTarget;
    const auto it = std::find_if(reach.begin(), reach.end(), [crop](const tw::Ref<FarmController>& entry) {
        return entry.Get() == crop;
    });
    // Both tests are needed: on a zone without a crop, the search could stop at an entry whose
    // reference yields null, and that entry must not be erased on its behalf.
    if (crop != nullptr && it != reach.end()) {
        reach.erase(it);
    }
}

// Whichever character arrives first hands in for the whole army. Once the bag count is zero, the
// calls made for those behind it return at once.
void HandInBags(CharController& /*character*/, const tw::GameObject& /*zone*/) {
    if (PlayerController* army = PlayerController::instance.Get()) {
        army->DropBags();
    }
}

void OpenGate(CharController& /*character*/, const tw::GameObject& zone) {
    if (GateController* gate = zone.GetComponent<GateController>()) {
        gate->OpenGate(true);
    }
}

// The leader leaving begins the battle when it is past the gate; the last of the file leaving closes the
// doors kept open for it.
void PassGate(CharController& character, const tw::GameObject& zone) {
    GateController* gate = zone.GetComponent<GateController>();
    if (gate == nullptr) {
        return;
    }
    // The table lets every character through on leaving, because the last of the file must be
    // heard too, so the leader is told apart here. In an army of one the leader is also the last
    // and takes this branch alone.
    if (character.IsLeader()) {
        gate->OpenGate(false);
    } else if (const PlayerController* army = PlayerController::instance.Get();
               army != nullptr && army->GetLastPlayer() == &character) {
        gate->UpdateVisualOnlyGate(false);
    }
}

// Method and flag are template arguments rather than captured values, so that an instance is a
// plain function and fits the table's Handler pointer.
template <void (GameUIController::*Show)(bool), bool Shown>
void ShowPanel(CharController& /*character*/, const tw::GameObject& /*zone*/) {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        (ui->*Show)(Shown);
    }
}

// Opened from its zone, the farm panel belongs to no plot.
void OpenFarmPanel(CharController& /*character*/, const tw::GameObject& /*zone*/) {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        if (FarmLvlUpgrade* farm = ui->m_FarmLvlUpgrade.Get()) {
            // Cleared before the panel is shown, so that a plot set by an earlier opening does not
            // carry over into this one.
            farm->m_FarmAreaController = nullptr;
        }
        ui->ShowFarmAreaUpgrade(true);
    }
}

// The plot is looked for from the zone upwards, so the trigger may sit on a child object of the
// plot.
template <void (FarmAreaController::*Act)()>
void OnPlot(CharController& /*character*/, const tw::GameObject& zone) {
    if (FarmAreaController* plot = zone.GetComponentInParent<FarmAreaController>()) {
        (plot->*Act)();
    }
}

template <bool Shown> void ShowPlotOutline(CharController& /*character*/, const tw::GameObject& zone) {
    if (FarmAreaController* plot = zone.GetComponentInParent<FarmAreaController>()) {
        plot->ShowOutline(Shown);
    }
}

constexpr Answers EVERY = Answers::EveryCharacter;
constexpr Answers LEADER = Answers::Leader;

// Row order is tag, who may enter, enter handler, who may leave, leave handler. Tags must be
// unique because Find stops at the first match. The array size is part of the type: raise it
// together with a new row.
const std::array<CharacterZone, 9> ZONES{{
    {"EnemyArea", EVERY, &EnterEnemyArea, EVERY, &LeaveEnemyArea},
    {"FarmTrigger", EVERY, &EnterCrop, EVERY, &LeaveCrop},
    {"CoinExchange", EVERY, &HandInBags, EVERY, nullptr},
    {"GateTrigger", LEADER, &OpenGate, EVERY, &PassGate},
    {"BaseUpgrade", LEADER, &ShowPanel<&GameUIController::ShowMainBaseUpgrades, true>, LEADER,
     &ShowPanel<&GameUIController::ShowMainBaseUpgrades, false>},
    {"BarracksUpgrade", LEADER, &ShowPanel<&GameUIController::ShowBarrackUpgrades, true>, LEADER,
     &ShowPanel<&GameUIController::ShowBarrackUpgrades, false>},
    {"FarmUpgrade", LEADER, &OpenFarmPanel, LEADER,
     &ShowPanel<&GameUIController::ShowFarmAreaUpgrade, false>},
    {"FarmUnlock", LEADER, &OnPlot<&FarmAreaController::StartPurchasing>, LEADER,
     &OnPlot<&FarmAreaController::StopPurchasing>},
    {"FarmEnter", LEADER, &ShowPlotOutline<true>, LEADER, &ShowPlotOutline<false>},
}};

// The leader rule is read for the side in question. A follower entering "GateTrigger" is stopped,
// as that side is LEADER, while the same follower leaving it reaches PassGate.
void Run(CharController& character, const tw::GameObject& zone, bool entering) {
    const CharacterZone* entry = CharacterZones::Find(zone.Tag());
    if (entry == nullptr) {
        return;
    }
    const CharacterZone::Handler handler = entering ? entry->enter : entry->leave;
    const Answers answers = entering ? entry->onEnter : entry->onLeave;
    if (handler == nullptr || (answers == LEADER && !character.IsLeader())) {
        return;
    }
    handler(character, zone);
}

// Searches depth first and stops at the first character, which may sit at any level below the
// given object.
bool HasCharacter(const tw::GameObject& object) {
    if (object.GetComponent<CharController>() != nullptr) {
        return true;
    }
    for (const tw::Transform* child : object.GetTransform().Children()) {
        if (HasCharacter(child->GetGameObject())) {
            return true;
        }
    }
    return false;
}

} // namespace

std::span<const CharacterZone> CharacterZones::All() {
    return ZONES;
}

const CharacterZone* CharacterZones::Find(std::string_view tag) {
    // The result points into the constant table, so it stays valid after the call.
    const auto it =
        std::find_if(ZONES.begin(), ZONES.end(), [tag](const CharacterZone& z) { return z.tag == tag; });
    return it != ZONES.end() ? &*it : nullptr;
}

void CharacterZones::Enter(CharController& character, const tw::GameObject& zone) {
    Run(character, zone, true);
}

void CharacterZones::Leave(CharController& character, const tw::GameObject& zone) {
    Run(character, zone, false);
}

void CharacterZones::ValidateContent(const tw::ContentLibrary& content) {
    if (content.Directory().empty()) {
        return; // pieces put together by a test or tool: no game.json to hold them to
    }
    bool hasCharacters = false;
    // Templates are searched as well as scenes: the army is instantiated from a template, so a
    // scene may hold no character at all.
    for (const tw::GameObject* root : content.TemplateRoots()) {
        hasCharacters = hasCharacters || HasCharacter(*root);
    }
    for (int scene = 0; scene < content.SceneCount(); ++scene) {
        for (const tw::GameObject* root : content.SceneRoots(scene)) {
            hasCharacters = hasCharacters || HasCharacter(*root);
        }
    }
    if (!hasCharacters) {
        return; // a game without characters answers no zones
    }
    // A manifest without "tags" gives an empty list, so the first row of the table is then
    // reported as missing.
    const tw::Json& tags = content.Manifest().value("tags", tw::Json::array());
    for (const CharacterZone& zone : ZONES) {
        // The type is tested before the conversion, so an entry that is not a string simply does
        // not match.
        const bool declared = std::any_of(tags.begin(), tags.end(), [&zone](const tw::Json& tag) {
            return tag.is_string() && tag.get<std::string>() == zone.tag;
        });
        if (!declared) {
            throw tw::SceneDataError((content.Directory() / "game.json").string(), "", "tags",
                                     "no tag \"" + std::string(zone.tag) +
                                         "\": characters answer zones with that tag, so it must be declared");
        }
    }
}
