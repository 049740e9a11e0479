/*
 * Runs the barracks panel and its four purchases. A button press works out a price from the save
 * record, hands it to BuyUpgrade together with the work on the army and the effect, and passes the
 * outcome to AfterPurchase, which redraws the panel or closes it and ends the tutorial step.
 * ShowUpgradePanel picks the view and UpdateInfo fills in the figures, using the same calculations
 * as the purchases. Prices and levels are not cached here, so the record and the army must be up
 * to date before a redraw.
 */
#include "game/upgrades/ArmyBarracksController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/ProjectileController.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/tutorial/TutorialController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace {

// Points at the save record itself, not at a copy, and is null while there is none; the price and
// level helpers then count from 0.
Player* Record() {
    return PlayerData::m_Player ? &*PlayerData::m_Player : nullptr;
}

PlayerController* Army() {
    return PlayerController::instance.Get();
}

} // namespace

// Counts whole characters only: 25 coins at a price of 10 with 5 missing give 2, while 90 coins
// give 9, capped to 5. Coins below one character's price still give 1, so the refill button shows
// the price of one character instead of 0.
int ArmyBarracksController::HowManyRefillsWithinBudget() const {
    const Player* player = Record();
    const int coins = player != nullptr ? player->m_CoinCount : 0;
    // The lower bound on the divisor prevents a division by zero even if the field was set without
    // passing through the range in Reflect.
    const int affordable = coins / std::max(1, m_SnakeRefillPricePerCharacter);
    if (affordable < 1) {
        return 1;
    }
    const PlayerController* army = Army();
    const int missing = army != nullptr ? army->SnakeRefillSize() : 0;
    return affordable > missing ? missing : affordable;
}

// Once a character is affordable the product stays within the coins held, since the count is at
// most coins divided by price: 25 coins at 10 each give 20. Otherwise it is the price of one.
int ArmyBarracksController::GetRefillPrice() const {
    return m_SnakeRefillPricePerCharacter * HowManyRefillsWithinBudget();
}

// Stored levels start at 0 but are displayed from 1, so a stored 0 reads as LVL 1 and the level on
// offer is 2.
int ArmyBarracksController::GetNextSnakeSizeLevel() const {
    const Player* player = Record();
    return (player != nullptr ? player->m_SnakeSizeLvl : 0) + 2;
}

int ArmyBarracksController::GetNextSnakeStrengthLevel() const {
    const Player* player = Record();
    return (player != nullptr ? player->m_SnakeStrengthLvl : 0) + 2;
}

// The stored level goes into the formula, not the displayed one: a record at 3 shows LVL 4 on the
// panel but is priced with 3.
int ArmyBarracksController::GetNextSnakeSizeCost() const {
    const Player* player = Record();
    return GameProps::CalculateProgressiveInt(m_SnakeSizeDefaultPrice, m_SnakeSizePriceMultiplier,
                                              player != nullptr ? player->m_SnakeSizeLvl : 0, 0, true);
}

int ArmyBarracksController::GetNextSnakeStrengthCost() const {
    const Player* player = Record();
    return GameProps::CalculateProgressiveInt(m_SnakeStrengthDefaultPrice, m_SnakeStrengthPriceMultiplier,
                                              player != nullptr ? player->m_SnakeStrengthLvl : 0, 0, true);
}

// Reads the first character as the sample for the whole army, so an empty army gives 0. A
// character without a projectile counts as base damage 0, and its per-level upgrade is still
// applied.
float ArmyBarracksController::DamageAtLevel(int level) const {
    const PlayerController* army = Army();
    const CharController* first = army != nullptr ? army->GetFirstCharacter() : nullptr;
    if (first == nullptr) {
        return 0.0f;
    }
    const ProjectileController* projectile = first->m_Projectile.Get();
    const float base = projectile != nullptr ? projectile->m_Damage : 0.0f;
    return GameProps::CalculateProgressiveFloat(base, first->m_DamageUpgradePerLvl, level, 0);
}

void ArmyBarracksController::Awake() {
    m_Instance = this;
}

void ArmyBarracksController::ShowUpgradePanel(bool enable) {
    PlayerController* army = Army();
    tw::GameObject* upgrades = m_UpgradesPanel.Get();
    tw::GameObject* refill = m_RefillSnakeObj.Get();
    // One missing character is enough to bring up the refill view in place of the upgrades.
    // Without an army the other branch runs, with the merge button hidden.
    if (army != nullptr && army->SnakeRefillSize() >= 1) {
        if (upgrades != nullptr) {
            upgrades->SetActive(false);
        }
        if (refill != nullptr) {
            refill->SetActive(enable);
        }
    } else {
        if (Btn_Upgrade* merge = m_Btn_Merge.Get()) {
            // Merging is offered only once the army has reached the size set for it.
            merge->GetGameObject().SetActive(army != nullptr &&
                                             army->SnakeSize() >= army->m_MaxSnakeSizeTillMerge);
        }
        if (upgrades != nullptr) {
            upgrades->SetActive(enable);
        }
        if (refill != nullptr) {
            refill->SetActive(false);
        }
    }
    // The figures are refreshed only when the panel opens; closing leaves the old texts, which the
    // next opening overwrites.
    if (enable) {
        UpdateInfo();
    }
}

void ArmyBarracksController::UpdateInfo() {
    const Player* player = Record();
    const PlayerController* army = Army();
    if (player == nullptr || army == nullptr) {
        return;
    }
    // Both values come from the same function, so their difference is exactly what the next level
    // adds: 10.0 now and 12.5 next make a bonus of 2.5.
    const float damage = DamageAtLevel(player->m_SnakeStrengthLvl);
    const float nextDamage = DamageAtLevel(player->m_SnakeStrengthLvl + 1);
    // The level is widened before 1 is added, so even the largest int cannot overflow.
    if (tw::UIText* text = m_TextArmySize.Get()) {
        text->SetTextJoined("Army size: ", tw::FormatInt(army->m_MaxSnakeSize), " (LVL ",
                            tw::FormatInt(static_cast<long long>(player->m_SnakeSizeLvl) + 1), ")");
    }
    if (tw::UIText* text = m_TextDamage.Get()) {
        text->SetTextJoined("Damage: ", tw::FormatFixed(damage, 1), " (LVL ",
                            tw::FormatInt(static_cast<long long>(player->m_SnakeStrengthLvl) + 1), ")");
    }
    if (Btn_Upgrade* size = m_Btn_ArmySize.Get()) {
        size->SetLevel(GetNextSnakeSizeLevel());
        size->SetBonus(army->m_SnakeSizeIncreasePerLvl);
        size->SetPrice(GetNextSnakeSizeCost());
    }
    if (Btn_Upgrade* strength = m_Btn_Damage.Get()) {
        strength->SetLevel(GetNextSnakeStrengthLevel());
        strength->SetBonus(nextDamage - damage, "0.0");
        strength->SetPrice(GetNextSnakeStrengthCost());
    }
    if (Btn_Upgrade* merge = m_Btn_Merge.Get()) {
        merge->SetPrice(GetNextSnakeSizeCost());
    }
    if (Btn_Upgrade* refill = m_Btn_Refill.Get()) {
        refill->SetPrice(m_SnakeRefillPricePerCharacter * HowManyRefillsWithinBudget());
    }
    if (tw::Animator* animator = m_AnimUpgradesPanel.Get()) {
        animator->Play(TutorialAt(TUTORIAL_BARRACKS_STEP) ? "Tutorial" : "Idle", 0, 0.0f);
    }
}

// UpdateSize comes before SnakeRefillSize is read, so the number of characters added follows the
// updated army. The effect comes last and loops over the character list as it stands after the
// addition.
void ArmyBarracksController::OnSizeUpgradeButtonPressed() {
    const bool paid = BuyUpgrade(GetNextSnakeSizeCost(), &Player::m_SnakeSizeLvl, [this] {
        if (PlayerController* army = Army()) {
            army->UpdateSize();
            army->AddBodyPart(army->SnakeRefillSize(), true);
        }
        SpawnOnCharacters(m_VFXSizeUpgrade, m_VFXSizeOffset, m_VFXSizeLifetime);
    });
    AfterPurchase(paid, true);
}

// The work here is only the effect. The new damage figures appear with the next redraw, because
// UpdateInfo takes the level from the record each time.
void ArmyBarracksController::OnStrengthUpgradeButtonPressed() {
    const bool paid = BuyUpgrade(GetNextSnakeStrengthCost(), &Player::m_SnakeStrengthLvl, [this] {
        SpawnOnCharacters(m_VFXStrengthUpgrade, m_VFXStrengthOffset, m_VFXStrengthLifetime);
    });
    AfterPurchase(paid, true);
}

// Raises the merge level, though the price follows the size level. The effect appears once at the
// barracks instead of on each character, and a merge never ends the tutorial step.
void ArmyBarracksController::OnMergeUpgradeButtonPressed() {
    const bool paid = BuyUpgrade(GetNextSnakeSizeCost(), &Player::m_MergeLvl, [this] {
        if (PlayerController* army = Army()) {
            army->UpdateHealth();
            army->UpdateSize();
            army->AdjustSnakeSizeByMax();
            army->UpdateHats();
        }
        SpawnAtBarracks(m_VFXMergeUpgrade, m_VFXMergeOffset, m_VFXMergeLifetime);
    });
    AfterPurchase(paid, false);
}

void ArmyBarracksController::OnRefillButtonPressed() {
    // The count is fixed before paying and captured, so the price and the characters added agree.
    // With 25 coins at 10 each it is 2 for 20; worked out again from the remaining 5 coins it
    // would be 1.
    const int count = HowManyRefillsWithinBudget();
    const bool paid = BuyUpgrade(m_SnakeRefillPricePerCharacter * count, nullptr, [this, count] {
        if (PlayerController* army = Army()) {
            army->AddBodyPart(count, true);
        }
        SpawnAtBarracks(m_VFXRefillUpgrade, m_VFXRefillOffset, m_VFXRefillLifetime);
    });
    AfterPurchase(paid, false);
}

// A failed purchase, or one outside the barracks step, redraws the panel, which may also switch
// between the refill and upgrades views. The step is checked before EndTutorialStep because that
// call ends whichever step is current.
void ArmyBarracksController::AfterPurchase(bool paid, bool endsTutorialStep) {
    if (paid && endsTutorialStep && TutorialAt(TUTORIAL_BARRACKS_STEP)) {
        ShowUpgradePanel(false);
        EndTutorialStep();
        return;
    }
    ShowUpgradePanel(true);
}

// The building is activated before its animation is started; hiding plays none.
void ArmyBarracksController::Show(bool enable) {
    if (tw::GameObject* building = m_BarackBuilding.Get()) {
        building->SetActive(enable);
    }
    if (enable) {
        if (tw::Animator* animator = m_AnimatorBuilding.Get()) {
            animator->Play("Show", 0, 0.0f);
        }
    }
    if (tw::GameObject* info = m_Info.Get()) {
        info->SetActive(enable);
    }
}

// The offset is converted for each character, so the effect keeps its place relative to a
// character that has turned. Empty references in the list are skipped, and each copy is handed to
// Destroy with its lifetime so that effects do not pile up.
void ArmyBarracksController::SpawnOnCharacters(const tw::Template<>& vfx, glm::vec3 offset, float lifetime) {
    PlayerController* army = Army();
    if (!vfx || army == nullptr) {
        return;
    }
    for (const tw::Ref<CharController>& ref : army->m_SpawnedCharacters) {
        const CharController* character = ref.Get();
        if (character == nullptr) {
            continue;
        }
        const tw::Transform& at = character->GetTransform();
        tw::GameObject* copy = GetScene().Instantiate(
            vfx, at.Position() + GameProps::GetPersonalizedOffset(at, offset), at.Rotation());
        if (copy != nullptr) {
            GetScene().Destroy(*copy, lifetime);
        }
    }
}

// The quaternion is the identity (w first), so the effect ignores the barracks' own rotation, just
// as the offset does.
void ArmyBarracksController::SpawnAtBarracks(const tw::Template<>& vfx, glm::vec3 offset, float lifetime) {
    if (!vfx) {
        return;
    }
    tw::GameObject* copy =
        GetScene().Instantiate(vfx, GetTransform().Position() + offset, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (copy != nullptr) {
        GetScene().Destroy(*copy, lifetime);
    }
}

bool ArmyBarracksController::TutorialAt(int step) {
    return TutorialController::IsAtStep(step);
}

// Does not check the step itself, so callers must test TutorialAt first.
void ArmyBarracksController::EndTutorialStep() {
    if (TutorialController* tutorial = TutorialController::m_Instance.Get()) {
        tutorial->EndStep();
    }
}

void ArmyBarracksController::Reflect(tw::TypeBuilder<ArmyBarracksController>& t) {
    t.Field("m_UpgradesPanel", &ArmyBarracksController::m_UpgradesPanel);
    t.Field("m_AnimUpgradesPanel", &ArmyBarracksController::m_AnimUpgradesPanel);
    t.Field("m_BarackBuilding", &ArmyBarracksController::m_BarackBuilding);
    t.Field("m_Info", &ArmyBarracksController::m_Info);
    t.Field("m_AnimatorBuilding", &ArmyBarracksController::m_AnimatorBuilding);
    t.Field("m_RefillSnakeObj", &ArmyBarracksController::m_RefillSnakeObj);
    t.Field("m_Btn_ArmySize", &ArmyBarracksController::m_Btn_ArmySize);
    t.Field("m_Btn_Damage", &ArmyBarracksController::m_Btn_Damage);
    t.Field("m_Btn_Merge", &ArmyBarracksController::m_Btn_Merge);
    t.Field("m_Btn_Refill", &ArmyBarracksController::m_Btn_Refill);
    t.Field("m_TextArmySize", &ArmyBarracksController::m_TextArmySize);
    t.Field("m_TextDamage", &ArmyBarracksController::m_TextDamage);
    // Divides the coins: never 0.
    t.Field("m_SnakeRefillPricePerCharacter", &ArmyBarracksController::m_SnakeRefillPricePerCharacter)
        .Range(1.0, 2e9);
    // The upper limit of 2e9 still fits a 32-bit int, whose maximum is 2,147,483,647.
    t.Field("m_SnakeSizeDefaultPrice", &ArmyBarracksController::m_SnakeSizeDefaultPrice).Range(0.0, 2e9);
    t.Field("m_SnakeSizePriceMultiplier", &ArmyBarracksController::m_SnakeSizePriceMultiplier)
        .Range(0.0, 1000.0);
    t.Field("m_SnakeStrengthDefaultPrice", &ArmyBarracksController::m_SnakeStrengthDefaultPrice)
        .Range(0.0, 2e9);
    t.Field("m_SnakeStrengthPriceMultiplier", &ArmyBarracksController::m_SnakeStrengthPriceMultiplier)
        .Range(0.0, 1000.0);
    t.Field("m_VFXStrengthUpgrade", &ArmyBarracksController::m_VFXStrengthUpgrade);
    t.Field("m_VFXStrengthOffset", &ArmyBarracksController::m_VFXStrengthOffset);
    t.Field("m_VFXStrengthLifetime", &ArmyBarracksController::m_VFXStrengthLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXSizeUpgrade", &ArmyBarracksController::m_VFXSizeUpgrade);
    t.Field("m_VFXSizeOffset", &ArmyBarracksController::m_VFXSizeOffset);
    t.Field("m_VFXSizeLifetime", &ArmyBarracksController::m_VFXSizeLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXMergeUpgrade", &ArmyBarracksController::m_VFXMergeUpgrade);
    t.Field("m_VFXMergeOffset", &ArmyBarracksController::m_VFXMergeOffset);
    t.Field("m_VFXMergeLifetime", &ArmyBarracksController::m_VFXMergeLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXRefillUpgrade", &ArmyBarracksController::m_VFXRefillUpgrade);
    t.Field("m_VFXRefillOffset", &ArmyBarracksController::m_VFXRefillOffset);
    t.Field("m_VFXRefillLifetime", &ArmyBarracksController::m_VFXRefillLifetime).Range(0.0, 3600.0);
    // The press handlers are registered under these names, so a renamed method needs its old
    // string kept wherever data refers to it.
    t.Method("OnSizeUpgradeButtonPressed", &ArmyBarracksController::OnSizeUpgradeButtonPressed);
    t.Method("OnStrengthUpgradeButtonPressed", &ArmyBarracksController::OnStrengthUpgradeButtonPressed);
    t.Method("OnMergeUpgradeButtonPressed", &ArmyBarracksController::OnMergeUpgradeButtonPressed);
    t.Method("OnRefillButtonPressed", &ArmyBarracksController::OnRefillButtonPressed);
}
