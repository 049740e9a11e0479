/*
 * Leads the player through a fixed list of steps, with a marker over the target, an arrow on the
 * leader and buildings that appear as the leader comes near. Init restores the saved step and
 * hides the buildings still to come, then CheckTutorial sets up the current step. Update handles
 * the arrow and the reveal until EndStep advances and saves the index and schedules the next
 * CheckTutorial. Once the index passes the end of the list, the object removes itself.
 * ValidateContent checks the scenes' tutorial data separately and throws on the first mismatch.
 */
#include "game/tutorial/TutorialController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/GateController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/CoinExchangeController.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "game/presentation/GameUIController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <variant>

namespace {

// Indexed by step number, so the order must match the STEP_ constants. StepText uses the names in
// error messages.
constexpr std::array<const char*, TutorialController::STEP_COUNT> STEP_NAMES = {
    "buy the first farm plot",     "harvest the first farm plot",         "collect the main base's produce",
    "exchange material for coins", "buy an army upgrade at the barracks", "walk through the gate"};

// The one of the four buildings the tutorial hides that a step reveals, by what the scene must hold.
struct StepBuilding {
    int step;
    const char* typeName;
    bool (*inObject)(const tw::GameObject&);
};

template <class C> bool Has(const tw::GameObject& object) {
    return object.GetComponent<C>() != nullptr;
}

// Must agree with ShowBuilding: Init hides the steps listed here, and Update reveals them through
// the same switch.
constexpr std::array<StepBuilding, 4> STEP_BUILDINGS = {{
    {TutorialController::STEP_COLLECT_PRODUCE, "MainBaseController", &Has<MainBaseController>},
    {TutorialController::STEP_EXCHANGE, "CoinExchangeController", &Has<CoinExchangeController>},
    {TutorialController::STEP_BARRACKS, "ArmyBarracksController", &Has<ArmyBarracksController>},
    {TutorialController::STEP_GATE, "GateController", &Has<GateController>},
}};

// Tests the object itself first, then its descendants at any depth, and stops at the first match.
bool AnyInTree(const tw::GameObject& object, bool (*test)(const tw::GameObject&)) {
    if (test(object)) {
        return true;
    }
    const auto& children = object.GetTransform().Children();
    return std::any_of(children.begin(), children.end(), [test](const tw::Transform* child) {
        return AnyInTree(child->GetGameObject(), test);
    });
}

void FindTutorials(tw::GameObject& object, std::vector<tw::GameObject*>& found) {
    if (object.GetComponent<TutorialController>() != nullptr) {
        found.push_back(&object);
    }
    for (tw::Transform* child : object.GetTransform().Children()) {
        FindTutorials(child->GetGameObject(), found);
    }
}

std::string StepText(int step) {
    return "step " + std::to_string(step) + " (" + STEP_NAMES[static_cast<std::size_t>(step)] + ")";
}

// Null without a game manager, past the end of its list or for an empty entry, so callers must
// check.
FarmAreaController* Plot(std::size_t index) {
    const GameManager* game = GameManager::instance.Get();
    if (game == nullptr || index >= game->m_FarmAreaController.size()) {
        return nullptr;
    }
    return game->m_FarmAreaController[index].Get();
}

CharController* Leader() {
    const PlayerController* army = PlayerController::instance.Get();
    return army != nullptr ? army->GetFirstCharacter() : nullptr;
}

} // namespace

bool TutorialController::IsTutorial() const {
    // The index equal to the list's size means finished: with six entries, 0 to 5 are running
    // steps and 6 is the end.
    return m_TutorialIndex < static_cast<int>(m_TutorialProperties.size());
}

bool TutorialController::IsAtStep(int step) {
    const TutorialController* tutorial = m_Instance.Get();
    return tutorial != nullptr && tutorial->m_TutorialIndex == step;
}

void TutorialController::EndStepIfAt(int step) {
    // Ending is tied to the current step, so a repeated or early event for another step doesn't
    // advance the tutorial.
    if (IsAtStep(step)) {
        m_Instance->EndStep();
    }
}

void TutorialController::Awake() {
    // Set in Awake, before the delayed Init: IsAtStep answers false without it, and the idle hint
    // stays off while it is set.
    m_Instance = this;
}

void TutorialController::Start() {
    if (tw::GameObject* arrow = m_Arrow.Get()) {
        arrow->SetActive(false);
    }
    // The saved step is read in Init, so m_TutorialIndex holds its initial value for this first
    // 0.1 s.
    Invoke<&TutorialController::Init>(0.1);
}

void TutorialController::Init() {
    const int steps = static_cast<int>(m_TutorialProperties.size());
    m_TutorialIndex = PlayerData::StoredInt(TUTORIAL_SAVE_KEY, 0, 0, steps, "tutorial step");
    const auto stored = GetEngine().Settings().GetWide(TUTORIAL_SAVE_KEY);
    // Compares type as well as value, so a number saved as text is rewritten too. Nothing is
    // written when no value was stored.
    if (stored && *stored != std::variant<std::int64_t, std::string>(std::int64_t{m_TutorialIndex})) {
        // Kept in range from now on, so the warning comes once and not at every launch.
        PlayerData::StoreInt(TUTORIAL_SAVE_KEY, m_TutorialIndex);
    }
    // Comes before the hiding below, so a finished tutorial leaves the buildings as they are.
    if (!IsTutorial()) {
        RemoveSelf();
        return;
    }
    // The current step's building too: after a restart it comes back as the leader nears it, as on the
    // first way there.
    for (const StepBuilding& building : STEP_BUILDINGS) {
        // Buildings of steps already passed stay as they are: at STEP_BARRACKS the barracks and
        // the gate are hidden, but not the main base or the exchange.
        if (m_TutorialIndex <= building.step) {
            ShowBuilding(building.step, false);
        }
    }
    for (const tw::Ref<tw::GameObject>& ref : m_HidenObjectsDurionTutorial) {
        if (tw::GameObject* object = ref.Get()) {
            object->SetActive(false);
        }
    }
    CheckTutorial();
}

void TutorialController::CheckTutorial() {
    // Asks again every 0.1 s until the game has started. Without a UI controller it goes straight
    // on.
    if (const GameUIController* hud = GameUIController::instance.Get();
        hud != nullptr && !hud->m_IsGameStarted) {
        Invoke<&TutorialController::CheckTutorial>(0.1);
        return;
    }
    // Reached through EndStep after the last step; it must come before the index is used on the
    // list below.
    if (!IsTutorial()) {
        RemoveSelf();
        return;
    }
    if (FarmAreaController* second = Plot(1)) {
        second->EnablePurchasingArea(false);
    }
    FarmAreaController* first = Plot(0);
    if (m_TutorialIndex == STEP_UNLOCK_PLOT && first != nullptr && first->m_IsUnlocked) {
        // The first plot is owned already (bought with a record from before the tutorial): with the second
        // plot kept off the market nothing could end this step.
        m_TutorialIndex = STEP_HARVEST;
        PlayerData::StoreInt(TUTORIAL_SAVE_KEY, m_TutorialIndex);
    }
    // A reference, not a copy: the target set below has to stay in the list, where Update reads it
    // every frame.
    TutorialProps& step = m_TutorialProperties[static_cast<std::size_t>(m_TutorialIndex)];
    switch (m_TutorialIndex) {
    case STEP_UNLOCK_PLOT:
        step.m_Target = first != nullptr ? first->m_UnlockArea.Get() : nullptr;
        break;
    case STEP_HARVEST:
        step.m_Target = first != nullptr ? &first->GetGameObject() : nullptr;
        break;
    case STEP_COLLECT_PRODUCE: {
        const MainBaseController* base = MainBaseController::instance.Get();
        const WoodPickupObject* produce = base != nullptr ? base->m_CurrentWoodPickup.Get() : nullptr;
        step.m_Target = produce != nullptr ? &produce->GetGameObject() : nullptr;
        break;
    }
    // Later steps keep the target set in the scene, which ValidateContent insists on.
    default:
        break;
    }
    if (const tw::GameObject* target = step.m_Target.Get()) {
        // Allows Update to show the leader's arrow, which EndStep had blocked for the pause
        // between steps.
        m_CanShowPlayerArrow = true;
        ShowMarker(*target, step);
    }
}

void TutorialController::EndStep() {
    if (!IsTutorial()) {
        return;
    }
    m_TutorialIndex += 1;
    // Saved before the pause and the animations, so quitting during them doesn't repeat the
    // finished step.
    PlayerData::StoreInt(TUTORIAL_SAVE_KEY, m_TutorialIndex);
    if (tw::GameObject* arrow = m_Arrow.Get(); arrow != nullptr && arrow->ActiveSelf()) {
        if (tw::Animator* animator = arrow->GetComponent<tw::Animator>()) {
            animator->Play("ScaleDown", 0, 0.0f);
            // Leaves 0.2 s for the shrinking to be seen; without an animator the marker goes at
            // once.
            Invoke<&TutorialController::HideMarker>(0.2);
        } else {
            arrow->SetActive(false);
        }
    }
    // The index already points to the next step, whose target may be set. This keeps Update from
    // showing the leader's arrow before CheckTutorial has run.
    m_CanShowPlayerArrow = false;
    if (CharController* leader = Leader()) {
        // At once rather than on the next frame: after the last step no frame of the tutorial comes.
        leader->ShowTutorialArrow(false);
        leader->ShowTutorialCheckmark();
    }
    // Also scheduled after the last step, where CheckTutorial finds the list finished and removes
    // the object.
    Invoke<&TutorialController::CheckTutorial>(1.5);
    // Keeps the second plot off the market during the 1.5 s before CheckTutorial does the same.
    if (m_TutorialIndex == STEP_HARVEST) {
        if (FarmAreaController* second = Plot(1)) {
            second->EnablePurchasingArea(false);
        }
    }
}

void TutorialController::HideMarker() {
    if (tw::GameObject* arrow = m_Arrow.Get()) {
        arrow->SetActive(false);
    }
}

void TutorialController::Update() {
    // Also guards the list access below: after the last step the index is one past the end until
    // the object is removed.
    if (!IsTutorial()) {
        return;
    }
    CharController* leader = Leader();
    if (leader == nullptr) {
        return;
    }
    TutorialProps& step = m_TutorialProperties[static_cast<std::size_t>(m_TutorialIndex)];
    const tw::GameObject* target = step.m_Target.Get();
    if (target == nullptr) {
        // An arrow left over from a target that is gone would point at nothing, so it is hidden
        // here.
        if (leader->m_IsTutorialArrowShown) {
            leader->ShowTutorialArrow(false);
        }
        return;
    }
    const glm::vec3 targetAt = target->GetTransform().Position();
    const float distance = glm::distance(targetAt, leader->GetTransform().Position());
    if (tw::GameObject* arrow = leader->m_TutorialArrow.Get()) {
        // The arrow shows only beyond this distance and goes again once the leader is close. The
        // distance is measured in three dimensions, so height counts.
        if (m_CanShowPlayerArrow && distance > step.m_PlayerArrowDistance) {
            leader->ShowTutorialArrow(true);
            tw::Transform& at = arrow->GetTransform();
            const glm::vec3 toTarget = targetAt - at.Position();
            // Straight above or below the target there is no heading, so the arrow keeps its last
            // one.
            if (toTarget.x != 0.0f || toTarget.z != 0.0f) {
                // Turns about the vertical axis alone, from +z towards +x: an offset of 3 in x and
                // 3 in z gives 45 degrees.
                at.SetEulerAngles(glm::vec3(0.0f, glm::degrees(std::atan2(toTarget.x, toTarget.z)), 0.0f));
            }
        } else if (leader->m_IsTutorialArrowShown) {
            leader->ShowTutorialArrow(false);
        }
    }
    // Set once the target has been revealed, so ShowBuilding isn't called again each frame; the
    // arrow above is still updated.
    if (step.bShowTarget) {
        return;
    }
    if (distance <= step.m_ShowTargetDistance) {
        step.bShowTarget = true;
        // For the first two steps this does nothing, since no building belongs to them.
        ShowBuilding(m_TutorialIndex, true);
    }
}

void TutorialController::ShowMarker(const tw::GameObject& target, const TutorialProps& step) {
    tw::GameObject* arrow = m_Arrow.Get();
    if (arrow == nullptr) {
        return;
    }
    // A HideMarker still pending from EndStep would switch off the marker shown here.
    CancelInvoke<&TutorialController::HideMarker>();
    arrow->GetTransform().SetPosition(target.GetTransform().Position() + step.m_TargetArrowOffset);
    arrow->SetActive(true);
    if (tw::Animator* animator = arrow->GetComponent<tw::Animator>()) {
        animator->Play("ScaleUp", 0, 0.0f);
    }
}

void TutorialController::RemoveSelf() {
    // Destroys the whole object, with whatever else sits on it, and not just this component.
    GetScene().Destroy(GetGameObject());
}

// The one place that maps a step to its building, for hiding and revealing alike. A building
// without a live instance is skipped.
void TutorialController::ShowBuilding(int step, bool enable) {
    switch (step) {
    case STEP_COLLECT_PRODUCE:
        if (MainBaseController* base = MainBaseController::instance.Get()) {
            base->Show(enable);
        }
        break;
    case STEP_EXCHANGE:
        if (CoinExchangeController* exchange = CoinExchangeController::instance.Get()) {
            exchange->Show(enable);
        }
        break;
    case STEP_BARRACKS:
        if (ArmyBarracksController* barracks = ArmyBarracksController::m_Instance.Get()) {
            barracks->Show(enable);
        }
        break;
    case STEP_GATE:
        if (GateController* gate = GateController::m_Instance.Get()) {
            gate->Show(enable);
        }
        break;
    default:
        break;
    }
}

void TutorialController::ValidateContent(const tw::ContentLibrary& content) {
    for (int scene = 0; scene < content.SceneCount(); ++scene) {
        const std::vector<tw::GameObject*> roots = content.SceneRoots(scene);
        std::vector<tw::GameObject*> tutorials;
        for (tw::GameObject* root : roots) {
            FindTutorials(*root, tutorials);
        }
        for (tw::GameObject* object : tutorials) {
            const TutorialController& tutorial = *object->GetComponent<TutorialController>();
            const std::string file = content.FileOf(object->GetTransform().Root()->GetGameObject());
            const int count = static_cast<int>(tutorial.m_TutorialProperties.size());
            // The count doubles as the index of the first missing step: with 4 entries,
            // StepText(4) names the barracks step.
            if (count < STEP_COUNT) {
                throw tw::SceneDataError(file, object->Path(), "m_TutorialProperties",
                                         "holds " + std::to_string(count) + " steps: " + StepText(count) +
                                             " is missing (the tutorial has " + std::to_string(STEP_COUNT) +
                                             ")");
            }
            // With a seventh entry IsTutorial would still hold after the gate, and the tutorial
            // would wait on a step that nothing ends.
            if (count > STEP_COUNT) {
                throw tw::SceneDataError(file, object->Path(), "m_TutorialProperties",
                                         "holds " + std::to_string(count) +
                                             " steps: nothing in the game ends step " +
                                             std::to_string(STEP_COUNT) + " (the tutorial has " +
                                             std::to_string(STEP_COUNT) + ")");
            }
            // Starts at the exchange because CheckTutorial finds the targets of the earlier steps
            // while the game runs.
            for (int step = STEP_EXCHANGE; step < STEP_COUNT; ++step) {
                if (!tutorial.m_TutorialProperties[static_cast<std::size_t>(step)].m_Target) {
                    throw tw::SceneDataError(
                        file, object->Path(), "m_TutorialProperties/" + std::to_string(step) + "/m_Target",
                        StepText(step) + " has no target: the player would get no marker");
                }
            }
            for (const StepBuilding& building : STEP_BUILDINGS) {
                // Searches every root of the scene, since the buildings need not sit below the
                // tutorial's own object.
                const bool present = std::any_of(roots.begin(), roots.end(), [&](const tw::GameObject* root) {
                    return AnyInTree(*root, building.inObject);
                });
                if (!present) {
                    throw tw::SceneDataError(file, object->Path(),
                                             "m_TutorialProperties/" + std::to_string(building.step),
                                             StepText(building.step) + " reveals the " + building.typeName +
                                                 "'s building, and the scene has none");
                }
            }
        }
    }
}

void TutorialController::Reflect(tw::TypeBuilder<TutorialController>& t) {
    t.Field("m_Arrow", &TutorialController::m_Arrow);
    t.Field("m_TutorialProperties", &TutorialController::m_TutorialProperties);
    t.Field("m_HidenObjectsDurionTutorial", &TutorialController::m_HidenObjectsDurionTutorial);
    t.Field("m_TutorialIndex", &TutorialController::m_TutorialIndex);
    t.Field("m_CanShowPlayerArrow", &TutorialController::m_CanShowPlayerArrow);
    t.Method("Init", &TutorialController::Init);
    t.Method("CheckTutorial", &TutorialController::CheckTutorial);
    t.Method("HideMarker", &TutorialController::HideMarker);
}
