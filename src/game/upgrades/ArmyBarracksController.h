#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

#include <glm/vec3.hpp>

class Btn_Upgrade;

// The barracks: its building, its panel and the four purchases for the army (size, damage, merge and
// refilling lost characters). The panel shows the refill view while characters are missing and the
// upgrades view while the army is full. Every figure is recomputed from the save record and the army.
class ArmyBarracksController : public tw::Component {
public:
    inline static tw::Ref<ArmyBarracksController> m_Instance;

    tw::Ref<tw::GameObject> m_UpgradesPanel;
    // States "Tutorial" and "Idle".
    tw::Ref<tw::Animator> m_AnimUpgradesPanel;
    tw::Ref<tw::GameObject> m_BarackBuilding;
    tw::Ref<tw::GameObject> m_Info;
    // State "Show".
    tw::Ref<tw::Animator> m_AnimatorBuilding;
    tw::Ref<tw::GameObject> m_RefillSnakeObj;
    tw::Ref<Btn_Upgrade> m_Btn_ArmySize;
    tw::Ref<Btn_Upgrade> m_Btn_Damage;
    tw::Ref<Btn_Upgrade> m_Btn_Merge;
    tw::Ref<Btn_Upgrade> m_Btn_Refill;
    tw::Ref<tw::UIText> m_TextArmySize;
    tw::Ref<tw::UIText> m_TextDamage;
    int m_SnakeRefillPricePerCharacter = 1;
    int m_SnakeSizeDefaultPrice = 0;
    float m_SnakeSizePriceMultiplier = 1.0f;
    int m_SnakeStrengthDefaultPrice = 0;
    float m_SnakeStrengthPriceMultiplier = 1.0f;
    tw::Template<> m_VFXStrengthUpgrade;
    glm::vec3 m_VFXStrengthOffset{0.0f};
    float m_VFXStrengthLifetime = 1.0f;
    tw::Template<> m_VFXSizeUpgrade;
    glm::vec3 m_VFXSizeOffset{0.0f};
    float m_VFXSizeLifetime = 1.0f;
    tw::Template<> m_VFXMergeUpgrade;
    glm::vec3 m_VFXMergeOffset{0.0f};
    float m_VFXMergeLifetime = 1.0f;
    tw::Template<> m_VFXRefillUpgrade;
    glm::vec3 m_VFXRefillOffset{0.0f};
    float m_VFXRefillLifetime = 1.0f;

    // The tutorial step in which an army size or damage purchase ends the step.
    static constexpr int TUTORIAL_BARRACKS_STEP = 4;

    // As many characters as the coins pay for, at least 1 and at most the number missing.
    int HowManyRefillsWithinBudget() const;
    int GetRefillPrice() const;
    int GetNextSnakeSizeLevel() const;
    int GetNextSnakeStrengthLevel() const;
    int GetNextSnakeSizeCost() const;
    int GetNextSnakeStrengthCost() const;
    // The damage of the first character's projectile at a damage level.
    float DamageAtLevel(int level) const;

    void Awake() override;

    void ShowUpgradePanel(bool enable);
    void UpdateInfo();
    void OnSizeUpgradeButtonPressed();
    void OnStrengthUpgradeButtonPressed();
    // Costs what the next army size upgrade costs.
    void OnMergeUpgradeButtonPressed();
    void OnRefillButtonPressed();
    // The building and its info marker; the tutorial hides them until the player gets there.
    void Show(bool enable);

    static void Reflect(tw::TypeBuilder<ArmyBarracksController>& t);

private:
    // An effect on every character of the army, in each one's own axes.
    void SpawnOnCharacters(const tw::Template<>& vfx, glm::vec3 offset, float lifetime);
    // An effect at the barracks, in world axes.
    void SpawnAtBarracks(const tw::Template<>& vfx, glm::vec3 offset, float lifetime);
    // Whether the tutorial is running and at this step.
    // The panel redraws after a press, unless a purchase that ends the barracks' tutorial step closes it.
    void AfterPurchase(bool paid, bool endsTutorialStep);
    static bool TutorialAt(int step);
    static void EndTutorialStep();
};
