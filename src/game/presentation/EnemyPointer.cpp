#include "game/presentation/EnemyPointer.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/core/GameManager.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiComponents.h"

#include <glm/geometric.hpp>
#include <optional>

namespace {

bool InBattle() {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr && game->m_CurrentGameState == GameState::Battle;
}

const CharController* Leader() {
    const PlayerController* army = PlayerController::instance.Get();
    return army != nullptr ? army->GetFirstCharacter() : nullptr;
}

// About an enemy's height: its head shows at the bottom edge before its feet do.
constexpr float ENEMY_HEIGHT = 1.8f;

// Seen when its feet or its head are anywhere on the screen. The arrow's own border band (where the arrow
// stands) is on the screen too: an enemy walking in there is in plain view and needs no arrow.
bool OnScreen(const FloatingIndicator& pointer, glm::vec3 feet) {
    const glm::vec2 screen = pointer.ScreenSize();
    for (const glm::vec3 p : {feet, feet + glm::vec3(0.0f, ENEMY_HEIGHT, 0.0f)}) {
        const std::optional<glm::vec3> s = pointer.WorldToScreenPoint(p);
        if (s && s->x >= 0.0f && s->x <= screen.x && s->y >= 0.0f && s->y <= screen.y) {
            return true;
        }
    }
    return false;
}

} // namespace

void EnemyPointer::Start() {
    if (GameUIController* hud = GameUIController::instance.Get()) {
        m_Pointer = hud->CreateFloatingIndicator(m_PFPointer);
    }
    Hide();
}

bool EnemyPointer::IsPointing() const {
    const FloatingIndicator* pointer = m_Pointer.Get();
    const tw::UIImage* image = pointer != nullptr ? pointer->m_Image.Get() : nullptr;
    return pointer != nullptr && pointer->m_Target && image != nullptr && image->IsEnabled();
}

void EnemyPointer::Hide() {
    FloatingIndicator* pointer = m_Pointer.Get();
    if (pointer == nullptr) {
        return;
    }
    pointer->m_Target = nullptr;
    if (tw::UIImage* image = pointer->m_Image.Get()) {
        image->SetEnabled(false);
    }
}

FloatingIndicator* EnemyPointer::Pointer() const {
    return m_Pointer.Get();
}

void EnemyPointer::Update() {
    FloatingIndicator* pointer = m_Pointer.Get();
    const CharController* leader = Leader();
    if (pointer == nullptr || leader == nullptr || !InBattle()) {
        Hide();
        m_Enemies.clear();
        return;
    }
    m_SinceLook += GetEngine().GetTime().frameDeltaTime;
    if (m_SinceLook >= m_LookInterval || m_Enemies.empty()) {
        m_SinceLook = 0.0f;
        tw::BlockVector<EnemyBase*> found;
        GetScene().FindObjectsOfType(found);
        m_Enemies.assign(found.begin(), found.end());
    }
    const glm::vec3 from = leader->GetTransform().Position();
    EnemyBase* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const tw::Ref<EnemyBase>& ref : m_Enemies) {
        EnemyBase* enemy = ref.Get();
        if (enemy == nullptr || enemy->IsDied()) {
            continue;
        }
        const glm::vec3 p = enemy->GetTransform().Position();
        if (OnScreen(*pointer, p)) {
            Hide(); // one in view is enough: the player sees where the fight is
            return;
        }
        const float d = glm::distance(p, from);
        if (nearest == nullptr || d < nearestDistance) {
            nearest = enemy;
            nearestDistance = d;
        }
    }
    if (nearest == nullptr) {
        Hide();
        return;
    }
    const bool wasHidden = !pointer->m_Target;
    pointer->m_Target = &nearest->GetGameObject();
    pointer->ActivateIndicator();
    if (wasHidden) {
        pointer->UpdateCameraPos(); // straight to the border, not a frame at its old place
    }
}

void EnemyPointer::Reflect(tw::TypeBuilder<EnemyPointer>& t) {
    t.Field("m_PFPointer", &EnemyPointer::m_PFPointer);
    t.Field("m_LookInterval", &EnemyPointer::m_LookInterval).Range(0.0, 10.0);
}
