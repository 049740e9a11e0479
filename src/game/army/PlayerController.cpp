/*
 * Keeps the army as an ordered list of character references and runs what concerns it as a whole:
 * growth, losses, carried bags, the counter display and movement. Start rebuilds it from the saved
 * record in a fixed order: bag count, maximum size, characters, and then the bags shown on them.
 * The list, m_ResourceBagCount and the record's m_SnakeCount have to move together, which is why
 * the adding and removing methods take a flag that tells a real change from a replay of saved
 * state. FixedUpdate moves the file from front to back, passing the pose of one character to the
 * next. References in the list may yield null, so loops over it test them first.
 */
#include "game/army/PlayerController.h"

#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/core/PlayerData.h"
#include "game/core/Wallet.h"
#include "game/farming/MaterialPutDownForConversion.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameUIController.h"
#include "game/presentation/UI_PlayerCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/services/InputState.h"
#include "platform/storage/SettingsStore.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <glm/geometric.hpp>
#include <variant>

namespace {

// Hashed once at program start, so StartDancing hands the animator a ready number.
const int TR_DANCE = tw::Animator::StringToHash("TR_Dance");

// With no GameManager the army acts as in gathering: it may walk and the range ring stays off.
GameState CurrentState() {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr ? game->m_CurrentGameState : GameState::Gathering;
}

} // namespace

// Null has two causes, an empty army or a front entry whose character is gone, so a list with
// entries does not guarantee a leader.
CharController* PlayerController::GetFirstCharacter() const {
    return m_SpawnedCharacters.empty() ? nullptr : m_SpawnedCharacters.front().Get();
}

CharController* PlayerController::GetLastPlayer() const {
    return m_SpawnedCharacters.empty() ? nullptr : m_SpawnedCharacters.back().Get();
}

// Merge level 3 with the default multiplier of 2 gives 6; with no record loaded the amount is 0.
int PlayerController::GetMergeAmount() const {
    return PlayerData::m_Player ? PlayerData::m_Player->m_MergeLvl * m_MultiplierPerMergelvl : 0;
}

void PlayerController::Awake() {
    // The slot first: a new save record takes its starting values from this controller.
    instance = this;
    PlayerData::Load();
}

void PlayerController::Start() {
    // 0..the army it belongs to.
    const int army = PlayerData::m_Player ? std::max(0, PlayerData::m_Player->m_SnakeCount) : 0;
    m_ResourceBagCount = PlayerData::StoredInt(RESOURCES_BAG_COUNT_SAVE_KEY, 0, 0, army, "bag count");
    const auto storedBags = GetEngine().Settings().GetWide(RESOURCES_BAG_COUNT_SAVE_KEY);
    // Writes the accepted count back when the stored one differs. A number kept as text holds the
    // other variant alternative, so it compares unequal and is rewritten as an integer. A setting
    // that does not exist is not created here.
    if (storedBags &&
        *storedBags != std::variant<std::int64_t, std::string>(std::int64_t{m_ResourceBagCount})) {
        StoreBagCount();
    }
    // The size comes first because the counter displays it, and the characters come before the
    // bags, which need someone to hang on.
    UpdateSize();
    InitPlayer();
    UpdateIndicator();
    // Passes false because these bags are already in m_ResourceBagCount; saving would count them a
    // second time.
    for (int i = 0; i < m_ResourceBagCount; ++i) {
        EnableBagOnSnake(false);
    }
}

void PlayerController::Update() {
    if (!bDeveloperKeys) {
        return;
    }
    const tw::InputState* input = GetEngine().GetServices().input;
    if (input == nullptr) {
        return;
    }
    // The refill size is negative for an army over its maximum, so the test must be for more than
    // zero, not for unequal to zero.
    if (input->KeyPressed(tw::Key::A) && SnakeRefillSize() > 0) {
        AddBodyPart(1, true);
    }
    if (input->KeyPressed(tw::Key::D)) {
        if (CharController* last = GetLastPlayer()) {
            // Deals damage equal to the character's own m_Health, through the ordinary damage call
            // instead of removing it directly.
            last->TakeDamage(last->m_Health, glm::vec3(0.0f, 0.0f, -1.0f));
        }
    }
}

void PlayerController::FixedUpdate() {
    MovePlayers();
}

// Without a loaded record, a default Player supplies the levels.
void PlayerController::UpdateSize() {
    m_MaxSnakeSize = MaxSizeFor(PlayerData::m_Player.value_or(Player{}));
}

// Starting size plus the gain from size levels, less the merge cost. With a start of 5, 20 size
// levels of 1 slot and one merge level at 30 / 2, the result is 5 + 20 - 15 = 10. Multiplying
// before dividing keeps halves across levels: 25 slots and a multiplier of 2 cost 12 at level 1
// but 25 at level 2.
int PlayerController::MaxSizeFor(const Player& record) const {
    // Integer division truncating toward zero: with the defaults each merge level costs 15 slots.
    const long long mergeCost =
        m_MultiplierPerMergelvl != 0
            ? static_cast<long long>(m_MaxSnakeSizeTillMerge) * record.m_MergeLvl / m_MultiplierPerMergelvl
            : 0;
    const long long size = static_cast<long long>(m_StartingSnakeSize) +
                           static_cast<long long>(record.m_SnakeSizeLvl) * m_SnakeSizeIncreasePerLvl -
                           mergeCost;
    // Bounds the result to what an int holds, not to zero: the default settings at merge level 1
    // give 5 + 0 - 15 = -10.
    return static_cast<int>(
        std::clamp(size, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

void PlayerController::InitPlayer() {
    // These characters are already in m_SnakeCount, so they are added without saving; otherwise
    // the record would double at each start.
    AddBodyPart(PlayerData::m_Player ? PlayerData::m_Player->m_SnakeCount : 0, false);
}

// The indicator is refreshed once after the loop rather than per character. An amount of zero or
// less changes nothing.
void PlayerController::AddBodyPart(int _Amount, bool _Save) {
    if (_Amount <= 0) {
        return;
    }
    for (int i = 0; i < _Amount; ++i) {
        AddBodyPart(_Save);
    }
    UpdateIndicator();
}

void PlayerController::AddBodyPart(bool _Save) {
    // A new character lines up behind the current last one, or behind the spawn point when there
    // is none. As the last one is looked up anew on every call, a spacing of 0.25 puts the first
    // two 0.25 and 0.5 behind the spawn point.
    const CharController* last = GetLastPlayer();
    const tw::Transform* reference = last != nullptr ? &last->GetTransform()
                                     : m_SpawnPoint  ? &m_SpawnPoint->GetTransform()
                                                     : nullptr;
    if (reference == nullptr || !m_PlayerTemplate) {
        return;
    }
    const glm::vec3 position = reference->Position() - reference->Forward() * m_MinDistanceBetweenCharacters;
    CharController* character =
        GetScene().Instantiate(m_PlayerTemplate, position, reference->Rotation(), &GetTransform());
    if (character == nullptr) {
        return;
    }
    character->EnableSkin(m_CurrentPlayerSkin);
    m_SpawnedCharacters.emplace_back(character);
    // Reached only after the character exists and is in the list, so a failed spawn leaves the
    // record as it was.
    if (_Save && PlayerData::m_Player) {
        ++PlayerData::m_Player->m_SnakeCount;
    }
}

void PlayerController::RemoveBodyPart(CharController* _PartToRemove) {
    const auto it = std::find(m_SpawnedCharacters.begin(), m_SpawnedCharacters.end(), _PartToRemove);
    // A character that is not in the list is ignored, so a second call for the same one cannot
    // lower the record twice. The null test keeps an empty entry from being matched by a null
    // argument.
    if (_PartToRemove == nullptr || it == m_SpawnedCharacters.end()) {
        return;
    }
    m_SpawnedCharacters.erase(it);
    GetScene().Destroy(_PartToRemove->GetGameObject());
    // Runs after the erase, so when the leader is the one removed, the counter moves to the
    // character now in front.
    UpdateIndicator();
    // Always, also in a battle: the characters lost there stay lost after the reload. The bags stay counted,
    // but never more of them than there are characters to carry them.
    if (PlayerData::m_Player) {
        --PlayerData::m_Player->m_SnakeCount;
        // With 5 characters and 5 bags, losing one leaves 4 carriers and cuts the count to 4; with
        // 2 bags the count stays at 2.
        const int carriers = std::max(0, PlayerData::m_Player->m_SnakeCount);
        if (m_ResourceBagCount > carriers) {
            m_ResourceBagCount = carriers;
            StoreBagCount();
        }
    }
    if (m_SpawnedCharacters.empty()) {
        if (GameManager* game = GameManager::instance.Get()) {
            game->EndBattle(false);
        }
    }
}

void PlayerController::RemoveBodyPart() {
    if (CharController* last = GetLastPlayer()) {
        RemoveBodyPart(last);
    } else if (!m_SpawnedCharacters.empty()) {
        // A character destroyed behind the army's back: drop its entry.
        m_SpawnedCharacters.pop_back();
    }
}

void PlayerController::AdjustSnakeSizeByMax() {
    // Either path of RemoveBodyPart shortens the list by one, so the loop ends. A maximum of zero
    // or less removes the whole army, and removing its last character ends the battle as lost.
    while (!m_SpawnedCharacters.empty() && SnakeSize() > m_MaxSnakeSize) {
        RemoveBodyPart();
    }
}

bool PlayerController::KeepLastCharacterAlive() const {
    return m_KeepLastCharAlive && SnakeSize() == 1;
}

void PlayerController::UpdateHealth() {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        if (CharController* character = ref.Get()) {
            character->UpdateHealth();
        }
    }
}

void PlayerController::UpdateHats() {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        if (CharController* character = ref.Get()) {
            character->UpdateHats();
        }
    }
}

void PlayerController::StoreBagCount() {
    PlayerData::StoreInt(RESOURCES_BAG_COUNT_SAVE_KEY, m_ResourceBagCount);
}

// The active state of the bag object is what marks a character as a carrier. With _Save the bag is
// new and gets counted; without it, a bag counted earlier is merely made visible.
void PlayerController::EnableBagOnSnake(bool _Save) {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        CharController* character = ref.Get();
        const tw::GameObject* bag = character != nullptr ? character->m_BagObj.Get() : nullptr;
        if (bag == nullptr || bag->ActiveSelf()) {
            continue;
        }
        character->EnableBag(true);
        if (_Save) {
            ++m_ResourceBagCount;
            StoreBagCount();
        }
        return;
    }
    // Every character carries a bag already: the material still counts, the bag count does not.
}

void PlayerController::EnableBagOnSnake(int _Count, bool _Save) {
    for (int i = 0; i < _Count; ++i) {
        EnableBagOnSnake(_Save);
    }
}

// Searches from the front, so the leader's bag comes off before those behind it. The count drops
// only if a shown bag was found, which keeps it from falling for a bag nobody had on.
CharController* PlayerController::DisableBagOnSnake(bool _Save) {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        CharController* character = ref.Get();
        const tw::GameObject* bag = character != nullptr ? character->m_BagObj.Get() : nullptr;
        if (bag == nullptr || !bag->ActiveSelf()) {
            continue;
        }
        character->EnableBag(false);
        if (_Save) {
            --m_ResourceBagCount;
            StoreBagCount();
        }
        return character;
    }
    return nullptr;
}

void PlayerController::DisableBagOnSnake(int _Count, bool _Save) {
    for (int i = 0; i < _Count; ++i) {
        DisableBagOnSnake(_Save);
    }
}

void PlayerController::DropBags() {
    if (m_ResourceBagCount <= 0) {
        return;
    }
    // Only the shown bags come off: counted bags beyond the army's size stay counted.
    const int count = m_ResourceBagCount;
    // The bound is the count taken beforehand, as each bag removed lowers m_ResourceBagCount.
    // Testing against the member itself would stop 4 bags after 2, when the index and the count
    // meet.
    for (int i = 0; i < count; ++i) {
        DisableBagOnSnake(true);
    }
    // Called once for the whole load, not once per bag.
    Wallet::HandInMaterial();
}

void PlayerController::CreateFlyingBag(tw::GameObject* _Destination) {
    CharController* leader = GetFirstCharacter();
    if (leader == nullptr) {
        return;
    }
    // The bag is taken off and counted down before the flying copy is considered, so a leader
    // without a flying bag object still pays with a bag.
    DisableBagOnSnake(true);
    const tw::GameObject* flying = leader->m_BagObjFlying.Root();
    if (flying == nullptr) {
        return;
    }
    const tw::GameObject* bag = leader->m_BagObj.Get();
    // The flight starts at the leader's bag whichever character gave one up, or at the leader
    // itself when it has no bag object.
    const glm::vec3 from =
        bag != nullptr ? bag->GetTransform().Position() : leader->GetTransform().Position();
    tw::GameObject& copy = GetScene().Instantiate(*flying, from, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The destination is set on the fresh copy, leaving the source object untouched for the next
    // flight.
    if (auto* putDown = copy.GetComponent<MaterialPutDownForConversion>()) {
        putDown->m_Destination = _Destination;
    }
}

void PlayerController::UpdateIndicator() {
    CharController* leader = GetFirstCharacter();
    if (leader == nullptr) {
        return;
    }
    tw::MeshRenderer* indicator = leader->m_RangeIndicator.Get();
    tw::GameObject* ring = indicator != nullptr ? &indicator->GetGameObject() : nullptr;
    const GameUIController* ui = GameUIController::instance.Get();
    UI_PlayerCounter* counter = ui != nullptr ? ui->m_PlayerCounter.Get() : nullptr;
    const GameState state = CurrentState();
    // After a battle both displays go off and the method stops here; in the other states the code
    // below switches the counter on again.
    if (state == GameState::BattleEnd) {
        if (ring != nullptr) {
            ring->SetActive(false);
        }
        if (counter != nullptr) {
            counter->GetGameObject().SetActive(false);
        }
        return;
    }
    if (ring != nullptr) {
        // Only the leader's ring is ever shown, and only in a battle.
        const bool show = state == GameState::Battle;
        if (ring->ActiveSelf() != show) {
            ring->SetActive(show);
        }
    }
    if (counter == nullptr) {
        return;
    }
    if (!counter->GetGameObject().ActiveSelf()) {
        counter->GetGameObject().SetActive(true);
    }
    // The leader can change when characters are lost, so the counter's target is compared on every
    // refresh.
    if (counter->m_Target.Get() != &leader->GetGameObject()) {
        counter->m_Target = &leader->GetGameObject();
    }
    counter->UpdateCount(SnakeSize(), m_MaxSnakeSize);
}

void PlayerController::ShowHandheldWeapons() {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        if (CharController* character = ref.Get()) {
            character->ShowHandheldObject(true);
        }
    }
}

void PlayerController::StartDancing() {
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        const CharController* character = ref.Get();
        if (tw::Animator* animator = character != nullptr ? character->m_Animator.Get() : nullptr) {
            animator->SetTrigger(TR_DANCE);
        }
    }
}

void PlayerController::MovePlayers() {
    if (m_SpawnedCharacters.empty()) {
        return;
    }
    const tw::InputState* input = GetEngine().GetServices().input;
    // The push is sorted into bands: 0.005 becomes 0, 0.2 becomes 0.3, and 0.7 stays 0.7. The
    // first band keeps a stick that is nearly at rest from moving the army.
    float magnitude = input != nullptr ? glm::length(input->joystick) : 0.0f;
    if (magnitude < 0.01f) {
        magnitude = 0.0f;
    } else if (magnitude < 0.4f) {
        magnitude = 0.3f; // a light push walks at one fixed pace
    }
    // Sets the push to zero instead of returning, so the characters still get their movement step.
    if (CurrentState() == GameState::BattleEnd) {
        magnitude = 0.0f;
    }
    // In file order, so each follower chases where the one ahead stands after this same step: the pose one
    // step hands to the next.
    const PlayerController* army = instance.Get();
    // Built once per step and shared by all followers. They move only while the global instance is
    // set; without it just the leader is stepped.
    const CharController::FileStep file =
        CharController::FileStepOf(army != nullptr ? *army : *this, &GetTransform(), GetEngine().GetRandom());
    bool first = true;
    CharController::WorldPose ahead;
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        CharController* character = ref.Get();
        if (character == nullptr) {
            continue;
        }
        // The first living character takes the leader's movement, even if a dead entry stands
        // before it, and its pose fills `ahead` before Follow reads it.
        if (first) {
            character->MoveCharacter(magnitude);
            ahead = character->Pose();
            first = false;
        } else if (army != nullptr) {
            ahead = character->Follow(magnitude, ahead, file);
        }
    }
    // Comes after the moves, so the height it tests is the one reached in this step.
    ReturnFallenLeader();
}

// Only the leader's height decides; a follower that falls alone does not trigger the return.
void PlayerController::ReturnFallenLeader() {
    const CharController* leader = GetFirstCharacter();
    const tw::GameObject* spawn = m_SpawnPoint.Get();
    if (leader == nullptr || spawn == nullptr) {
        return;
    }
    const tw::Transform& at = spawn->GetTransform();
    // With the spawn point at height 0, a leader at -2.9 is left alone, while one at -3.0 or lower
    // is brought back.
    if (leader->GetTransform().Position().y > at.Position().y - FALL_RESET_DEPTH) {
        return;
    }
    // The same places a new army takes: one spacing after another behind the spawn point.
    float behind = 0.0f;
    for (const tw::Ref<CharController>& ref : m_SpawnedCharacters) {
        if (CharController* character = ref.Get()) {
            // Grows for living characters only, so a dead entry leaves no gap in the new file.
            behind += m_MinDistanceBetweenCharacters;
            character->GetTransform().SetPositionAndRotation(at.Position() - at.Forward() * behind,
                                                             at.Rotation());
        }
    }
    // Cut, not glide: the camera would otherwise sweep across the whole territory.
    if (CameraController* camera = CameraController::instance.Get()) {
        // The leader's position is read again after the loop, so the camera is placed for the spot
        // it was moved to.
        camera->GetTransform().SetPosition(
            camera->DesiredPosition(leader->GetTransform().Position(), SnakeSize()));
    }
}

void PlayerController::Reflect(tw::TypeBuilder<PlayerController>& t) {
    t.Field("m_PlayerTemplate", &PlayerController::m_PlayerTemplate);
    t.Field("m_SpawnPoint", &PlayerController::m_SpawnPoint);
    t.Field("m_CurrentPlayerSkin", &PlayerController::m_CurrentPlayerSkin).Range(0.0, 1000.0);
    t.Field("m_MinDistanceBetweenCharacters", &PlayerController::m_MinDistanceBetweenCharacters)
        .Range(0.0, 1000.0);
    t.Field("m_KeepLastCharAlive", &PlayerController::m_KeepLastCharAlive);
    t.Field("m_CharacterDeathHaptic", &PlayerController::m_CharacterDeathHaptic);
    // A new game needs an army, and no larger one than the game supports.
    t.Field("m_StartingSnakeSize", &PlayerController::m_StartingSnakeSize).Range(1.0, PlayerData::ARMY_CAP);
    t.Field("m_StartingCoins", &PlayerController::m_StartingCoins).Range(0.0, 2e9);
    t.Field("m_StartingResources", &PlayerController::m_StartingResources).Range(0.0, 2e9);
    t.Field("m_MaxSnakeSizeTillMerge", &PlayerController::m_MaxSnakeSizeTillMerge).Range(0.0, 100000.0);
    t.Field("m_SnakeSizeIncreasePerLvl", &PlayerController::m_SnakeSizeIncreasePerLvl).Range(0.0, 100000.0);
    // Divides the merge cost: never 0.
    t.Field("m_MultiplierPerMergelvl", &PlayerController::m_MultiplierPerMergelvl).Range(1.0, 100000.0);
    // No range on this and the bag count: Start sets both anew, and the maximum may rightly be
    // negative.
    t.Field("m_MaxSnakeSize", &PlayerController::m_MaxSnakeSize);
    t.Field("m_ResourceBagCount", &PlayerController::m_ResourceBagCount);
    t.Field("m_SpawnedCharacters", &PlayerController::m_SpawnedCharacters);
}
