/*
 * Runs one plot of the farm through its life: it is paid off coin by coin, planted, harvested and
 * regrown. InitUnlockPrice and the purchasing routine handle the price, which is stored after
 * every payment so a half-paid plot keeps its progress. Init prepares the timer once and starts
 * the routine that grows the ground and then calls SpawnCrops. From then on Update watches the
 * spawned crops: once none is harvestable, CheckForTimer measures the time since m_LastPickupTime
 * and schedules ResetCrops when the regrow time is over. That moment is stored too, so the wait
 * goes on between runs.
 */
#include "game/farming/FarmAreaController.h"

#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/core/Vibration.h"
#include "game/presentation/FloatingFillableImageWorld.h"
#include "game/presentation/FloatingGainsText.h"
#include "game/presentation/FloatingText.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/text/DateTimeText.h"
#include "platform/text/NumberText.h"
#include "platform/ui/UiComponents.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

// Gives seconds since the last harvest, not a fraction; CheckForTimer divides by the regrow time
// to fill the bar.
float FarmAreaController::m_CurrentFillRate() const {
    // A clock set back would make this negative; the wait then starts again from now (see CheckForTimer).
    return static_cast<float>(
        std::max(0.0, tw::UtcTime::SecondsBetween(m_LastPickupTime, GetEngine().WallClock())));
}

// The plot's number is all that tells the stored keys apart, so two plots with the same number
// would share their harvest time and price.
std::string FarmAreaController::PLAYER_PREFS_KEY_TIME() const {
    return TIME_KEY_PREFIX + tw::FormatInt(m_IdExtensionsForSave);
}

std::string FarmAreaController::PLAYER_PREFS_KEY_PRICE() const {
    return PRICE_KEY_PREFIX + tw::FormatInt(m_IdExtensionsForSave);
}

std::string FarmAreaController::CropIdentity(int plot, int spawnPoint, int farmLevel) {
    // Joined with nothing between point and level, point 1 at level 12 and point 11 at level 2 would share
    // one stored flag.
    return tw::FormatInt(plot) + "_" + tw::FormatInt(spawnPoint) + "_" + tw::FormatInt(farmLevel);
}

// Payments grow by 1 up to 15 and by 5 from there: 10 gives 11 because it is not above 10, 15
// gives 20, 20 gives 25. A value such as 17 first climbs by 1 to 20.
int FarmAreaController::NextPayment(int payment) {
    return (payment % 5 == 0 && payment > 10) ? payment + 5 : payment + 1;
}

int FarmAreaController::FarmLevel() const {
    return PlayerData::m_Player ? PlayerData::m_Player->m_FarmLvl : 0;
}

void FarmAreaController::Start() {
    // Purchasing may have been enabled before this runs; the area is then left as it is.
    if (!m_CanPurchase && m_UnlockArea) {
        m_UnlockArea->SetActive(false);
    }
}

void FarmAreaController::Update() {
    CheckForTimer();
    UpdateCropsLeft();
}

// Keeps the "left" counter in step with the crops. It shows only while the plot is partly cut: of
// 8 crops, 8 left shows nothing, 7 to 1 show the number, and 0 hides it again.
void FarmAreaController::UpdateCropsLeft() {
    int left = 0;
    for (const tw::Ref<FarmController>& ref : m_SpawnedFarms) {
        if (const FarmController* crop = ref.Get(); crop != nullptr && crop->m_IsHarvestable) {
            ++left;
        }
    }
    const int total = static_cast<int>(m_SpawnedFarms.size());
    const GameManager* game = GameManager::instance.Get();
    // Without a GameManager the game counts as gathering, so the counter doesn't depend on one.
    const bool gathering = game == nullptr || game->m_CurrentGameState == GameState::Gathering;
    const bool mowing = left > 0 && left < total && gathering;
    FloatingText* counter = m_CropsLeftCounter.Get();
    if (mowing && counter == nullptr) {
        // Made at the first cut, not for every plot of the farm.
        if (GameUIController* ui = GameUIController::instance.Get()) {
            counter = ui->CreateFloatingText(ui->m_PFCropsLeftCounter);
            m_CropsLeftCounter = counter;
            // No real count is -1, so the text is written at the first showing.
            m_CropsLeftShown = -1;
        }
        if (counter != nullptr) {
            counter->m_Target = &GetGameObject();
        }
    }
    if (counter == nullptr) {
        return;
    }
    // This runs every frame, so the object is switched only when its state differs, and the text
    // below is rebuilt only for a new number.
    if (counter->GetGameObject().ActiveSelf() != mowing) {
        counter->GetGameObject().SetActive(mowing);
    }
    if (mowing && left != m_CropsLeftShown) {
        m_CropsLeftShown = left;
        counter->UpdateText(tw::FormatInt(left) + " left");
    }
}

void FarmAreaController::InitUnlockPrice(int price) {
    // What is left to pay is never below nothing nor above the whole price.
    m_CurrentUnlockPrice = PlayerData::StoredInt(PLAYER_PREFS_KEY_PRICE(), price, 0, std::max(0, price));
    // The label is made once. If the UI or its canvas is not there yet, the method leaves with no
    // label set, and a later call tries again.
    if (m_FarmUnlockUI || !m_PF_FarmUnlockInfo) {
        return;
    }
    GameUIController* ui = GameUIController::instance.Get();
    tw::Canvas* canvas = ui != nullptr ? ui->m_WorldCanvas.Get() : nullptr;
    if (canvas == nullptr) {
        return;
    }
    FarmUnlock_UI* label = GetScene().Instantiate(m_PF_FarmUnlockInfo, &canvas->GetTransform());
    if (label == nullptr) {
        return;
    }
    m_FarmUnlockUI = label;
    label->SetPrice(m_CurrentUnlockPrice);
    label->GetTransform().SetPosition(GetTransform().Position() + m_UnlockInfoOffset);
    // Takes over the state EnablePurchasingArea may have set while there was no label to switch.
    label->GetGameObject().SetActive(m_CanPurchase);
}

void FarmAreaController::EnablePurchasingArea(bool enable) {
    // Remembered as well as applied, since Start and InitUnlockPrice read it when they set up the
    // area and the label.
    m_CanPurchase = enable;
    if (m_UnlockArea) {
        m_UnlockArea->SetActive(enable);
    }
    if (FarmUnlock_UI* label = m_FarmUnlockUI.Get()) {
        label->GetGameObject().SetActive(enable);
    }
}

void FarmAreaController::ReadLastPickupTime() {
    const tw::UtcTime now = GetEngine().WallClock();
    // Nothing stored: the last harvest counts as one unscaled regrow time ago, cut to the whole second like
    // every stored moment, so crops stored as harvested regrow about a second after they appear.
    const tw::UtcText fallback =
        tw::FormatUtcText(now.Plus(-static_cast<double>(m_HarvestableObjectRegrowTime)));
    const std::string key = PLAYER_PREFS_KEY_TIME();
    std::optional<tw::UtcTime> moment =
        tw::ParseUtc(GetEngine().Settings().GetStringView(key, fallback.View()));
    // A stored text that can't be read is treated like a missing one, with the same fallback
    // moment.
    if (!moment) {
        tw::LogWarning(key + " does not hold a moment; the plot counts as never harvested");
        moment = tw::ParseUtc(fallback.View());
    }
    m_LastPickupTime = moment.value_or(now);
    if (m_LastPickupTime > now) {
        // Written under a clock that was ahead: counting from the future would keep the crops away for as
        // long as the clock was off.
        m_LastPickupTime = now;
        // Stored at once, so the next start doesn't meet the future moment again.
        PlayerData::StoreString(key, tw::FormatUtcText(now).View());
    }
}

void FarmAreaController::Init() {
    // This part must run only once: it scales m_HarvestableObjectRegrowTime in place, and a second
    // pass would scale the scaled value. Later calls only grow the plot again.
    if (!m_TimerReady) {
        m_TimerReady = true;
        if (GameUIController* ui = GameUIController::instance.Get()) {
            if (FloatingFillableImageWorld* bar = ui->CreateFillableImageWorld(ui->m_PFFarmTimerBar)) {
                bar->m_Target = &GetGameObject();
                m_TimerImg = bar;
            }
        }
        // Has to come before the scaling below, because its fallback counts back by the unscaled
        // regrow time.
        ReadLastPickupTime();
        // At least 1, as it is the divisor of the remainder below. With 5 levels a tier, level 12
        // is 2 steps into its tier, so the time adjustment starts over with each new tier.
        const int tier = std::max(1, m_FarmVusualChangeLvlRequirement);
        m_HarvestableObjectRegrowTime = GameProps::CalculateProgressiveFloat(
            m_HarvestableObjectRegrowTime, m_ResourceTimerMultiplier, FarmLevel() % tier, 0);
    }
    StartCoroutine<&FarmAreaController::IE_Init>();
}

tw::Routine FarmAreaController::IE_Init() {
    // A plot that is being planted is no longer for sale, so its area and price label go first.
    EnablePurchasingArea(false);
    if (m_GroundParent) {
        m_GroundParent->SetActive(true);
    }
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->Play("Farm_Grow");
    }
    // Gives the ground its time to grow before crops stand on it.
    co_await tw::WaitForSeconds(m_DelayBetweenGroundAndHarvestGrow);
    SpawnCrops();
}

tw::Template<FarmController> FarmAreaController::GetFarmToSpawn() const {
    return GetFarmToSpawn(FarmLevel());
}

tw::Template<FarmController> FarmAreaController::GetFarmToSpawn(int farmLevel) const {
    if (m_PFFarms.empty()) {
        return {};
    }
    const int tier = std::max(1, m_FarmVusualChangeLvlRequirement);
    // One template per tier, with the last one kept for all higher levels. With 5 levels a tier
    // and 3 templates, level 12 gives index 2, and level 40 gives 8, which is cut to 2.
    const int index = std::clamp(farmLevel / tier, 0, static_cast<int>(m_PFFarms.size()) - 1);
    return m_PFFarms[static_cast<std::size_t>(index)];
}

void FarmAreaController::SpawnCrops() {
    // Only forgets the earlier crops and doesn't destroy them; when a plot is replanted,
    // DeleteSpawnedFarms has to run before this, while the list still names them.
    m_SpawnedFarms.clear();
    const int level = FarmLevel();
    const glm::quat noRotation(1.0f, 0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < m_FarmSpawnPoints.size(); ++i) {
        const tw::GameObject* point = m_FarmSpawnPoints[i].Get();
        const tw::Template<FarmController> crop = GetFarmToSpawn();
        // A missing point or template leaves a gap and the other crops are still planted.
        if (point == nullptr || !crop) {
            continue;
        }
        FarmController* spawned =
            GetScene().Instantiate(crop, point->GetTransform().Position(), noRotation, &GetTransform());
        if (spawned == nullptr) {
            continue;
        }
        // Uses the index of the spawn point, not the place in m_SpawnedFarms, so a skipped point
        // doesn't shift the identities of the crops after it. Identity and area are set after
        // Instantiate returns, so nothing the crop does while being made can rely on them.
        spawned->m_IdExtensionsForSave = CropIdentity(m_IdExtensionsForSave, static_cast<int>(i), level);
        m_SpawnedFarms.emplace_back(spawned);
        spawned->m_FarmArea = this;
    }
    // Hidden until the next CheckForTimer decides from the new crops whether there is a wait to
    // show.
    ShowTimer(false);
}

void FarmAreaController::DeleteSpawnedFarms() {
    for (const tw::Ref<FarmController>& ref : m_SpawnedFarms) {
        if (FarmController* crop = ref.Get()) {
            GetScene().Destroy(crop->GetGameObject());
        }
    }
}

void FarmAreaController::StartPurchasing() {
    // Each visit begins with a payment of 1 again, however fast the last one had become.
    m_CointPerUnlockRate = 1;
    // Entering twice without leaving must not pay twice as fast.
    StopCoroutine<&FarmAreaController::IE_Purchasing>();
    StartCoroutine<&FarmAreaController::IE_Purchasing>();
}

void FarmAreaController::StopPurchasing() {
    StopCoroutine<&FarmAreaController::IE_Purchasing>();
}

// Pays off the plot in growing steps. With a price of 30 and enough coins, the payments 1 to 7
// make 28, and the eighth is cut from 8 to 2. Each pass takes the coins, lowers and stores the
// price, shows the payment, and then either finishes the purchase or waits for the next pass.
tw::Routine FarmAreaController::IE_Purchasing() {
    // One payment per pass; leaving the zone stops the routine between payments.
    while (true) {
        // The last payment takes only what is left, so the plot costs its price and not a coin more.
        const int payment = std::clamp(m_CointPerUnlockRate, 0, std::max(0, m_CurrentUnlockPrice));
        // A plot with nothing left to pay skips the coins, the pulse and the text, but still goes
        // through the finishing steps.
        if (payment > 0) {
            // Leaves before the price is touched, so the price falls only by coins that were
            // taken.
            if (!GameProps::UseCoins(payment)) {
                co_return;
            }
            m_CurrentUnlockPrice -= payment;
        }
        const bool paid = m_CurrentUnlockPrice <= 0;
        if (paid && PlayerData::m_Player) {
            // Raised before the price is stored, so the spent coins, the price and the owned plot reach
            // the store in the one commit.
            PlayerData::m_Player->m_FarmSize += 1;
        }
        PlayerData::StoreInt(PLAYER_PREFS_KEY_PRICE(), m_CurrentUnlockPrice);
        if (FarmUnlock_UI* label = m_FarmUnlockUI.Get()) {
            label->SetPrice(m_CurrentUnlockPrice);
        }
        if (payment > 0) {
            Vibration::Vibrate(m_HapticeStrengthOnUnlockRate);
        }
        if (m_ShowCoinOnUnlock && payment > 0) {
            tw::Random& random = GetEngine().GetRandom();
            // Scatters a newly made text around the plot; a text that is still running keeps its
            // place and only counts up.
            const float x = random.Range(-5.0f, 5.0f);
            const float y = random.Range(0.5f, 1.5f);
            const float z = random.Range(-5.0f, 5.0f);
            GameUIController* ui = GameUIController::instance.Get();
            // The payments of one purchase follow each other closely: one rising total over the plot.
            if (FloatingGainsText* recent = ui != nullptr ? ui->RecentGainsText(ui->m_PFGoldGainConversionTxt,
                                                                                GetTransform().Position())
                                                          : nullptr) {
                recent->AddToTotal(payment);
            } else if (FloatingGainsText* text =
                           ui != nullptr ? ui->CreateFloatingGainsText(ui->m_PFGoldGainConversionTxt)
                                         : nullptr) {
                // Lets the next payment find this text through RecentGainsText and add to it.
                ui->RememberGainsText(ui->m_PFGoldGainConversionTxt, *text);
                text->m_Target = &GetGameObject();
                text->m_StartingPoint = GetTransform().Position();
                text->m_Offset = m_UnlockInfoOffset + glm::vec3(x, y, z);
                text->UpdateTxtCount(payment);
            }
        }
        if (paid) {
            if (GameManager* game = GameManager::instance.Get()) {
                // Comes after m_FarmSize was raised, so the check works with the new plot counted
                // in.
                game->CheckFarmAreaUnlocks();
            }
            TutorialController::EndStepIfAt(TutorialController::STEP_UNLOCK_PLOT);
            co_return;
        }
        // The rate is payments per second and a divisor below. Lifting it to 1 rules out a
        // division by zero and caps the wait at one second.
        if (m_CointExchangeRate < 1.0f) {
            m_CointExchangeRate = 1.0f;
        }
        m_CointPerUnlockRate = NextPayment(m_CointPerUnlockRate);
        const int coins = PlayerData::m_Player ? PlayerData::m_Player->m_CoinCount : 0;
        // If the next payment is more than the wallet holds, everything left is offered: with 7
        // coins, a payment of 9 becomes 7. With no coins the rate stays, and the answer of
        // UseCoins in the next pass decides.
        if (m_CointPerUnlockRate > coins && coins >= 1) {
            m_CointPerUnlockRate = coins;
        }
        co_await tw::WaitForSeconds(1.0 / static_cast<double>(m_CointExchangeRate));
    }
}

void FarmAreaController::ShowOutline(bool enable) {
    if (tw::Animator* outline = m_AnimOutline.Get()) {
        outline->Play(enable ? "Fade_In" : "Fade_Out");
    }
}

bool FarmAreaController::IsFullyHarvested() const {
    // An empty list would pass the test below, and a plot that was never planted would start its
    // regrow timer.
    if (m_SpawnedFarms.empty()) {
        return false;
    }
    return std::none_of(m_SpawnedFarms.begin(), m_SpawnedFarms.end(), [](const tw::Ref<FarmController>& ref) {
        const FarmController* crop = ref.Get();
        // A crop that no longer exists counts as harvested, so it can't hold up the regrowth.
        return crop != nullptr && crop->m_IsHarvestable;
    });
}

// Acts only when no harvestable crop is left; the calls for the crops before that change nothing.
void FarmAreaController::OnCropHarvestCompleted() {
    if (!IsFullyHarvested()) {
        return;
    }
    m_LastPickupTime = GetEngine().WallClock();
    // Stored right at the harvest, so the wait counts from here even if the game is closed
    // meanwhile.
    PlayerData::StoreString(PLAYER_PREFS_KEY_TIME(), tw::FormatUtcText(m_LastPickupTime).View());
    if (const tw::GameObject* burst = m_VFXPlotMown.Root()) {
        tw::Scene& scene = GetScene();
        // The burst is handed to Destroy as soon as it is made, with its lifetime as the delay, so
        // nothing has to keep track of it.
        scene.Destroy(scene.Instantiate(*burst, GetTransform().Position() + m_VFXPlotMownOffset,
                                        glm::quat(1.0f, 0.0f, 0.0f, 0.0f)),
                      m_VFXPlotMownLifetime);
    }
    TutorialController::EndStepIfAt(TutorialController::STEP_HARVEST);
}

void FarmAreaController::ResetCrops() {
    // A copy: a crop's reset may not change the list, but nothing here relies on that.
    const tw::BlockVector<tw::Ref<FarmController>> crops(m_SpawnedFarms.begin(), m_SpawnedFarms.end());
    for (const tw::Ref<FarmController>& ref : crops) {
        if (FarmController* crop = ref.Get()) {
            crop->ResetCrop();
        }
    }
}

// Decides each frame between three states: crops still standing (no bar), waiting (bar filling),
// and wait over (reset scheduled).
void FarmAreaController::CheckForTimer() {
    if (!IsFullyHarvested()) {
        ShowTimer(false);
        return;
    }
    if (const tw::UtcTime now = GetEngine().WallClock(); now < m_LastPickupTime) {
        // The clock went back since the harvest: the wait starts again from now, not from a moment that
        // is still to come.
        m_LastPickupTime = now;
        PlayerData::StoreString(PLAYER_PREFS_KEY_TIME(), tw::FormatUtc(now));
    }
    const float elapsed = m_CurrentFillRate();
    if (elapsed >= m_HarvestableObjectRegrowTime) {
        // The crops stay harvested until the reset runs a second later, so this branch is reached
        // every frame until then; without the check each of those frames would schedule another
        // reset.
        if (!IsInvoking<&FarmAreaController::ResetCrops>()) {
            ShowTimer(false);
            Invoke<&FarmAreaController::ResetCrops>(1.0);
        }
        return;
    }
    ShowTimer(true);
    if (FloatingFillableImageWorld* bar = m_TimerImg.Get()) {
        // Here elapsed is at least 0 and below the regrow time, so the divisor is above 0 and the
        // bar stays under full: 15 of 60 seconds fill it to 0.25.
        bar->SetFillValue(elapsed / m_HarvestableObjectRegrowTime);
    }
}

void FarmAreaController::ShowTimer(bool show) {
    // Called every frame by CheckForTimer, so the bar is switched only when its state really
    // changes.
    if (FloatingFillableImageWorld* bar = m_TimerImg.Get();
        bar != nullptr && bar->GetGameObject().ActiveSelf() != show) {
        bar->GetGameObject().SetActive(show);
    }
}

void FarmAreaController::Reflect(tw::TypeBuilder<FarmAreaController>& t) {
    t.Field("m_Animator", &FarmAreaController::m_Animator);
    t.Field("m_PFFarms", &FarmAreaController::m_PFFarms);
    t.Field("m_FarmSpawnPoints", &FarmAreaController::m_FarmSpawnPoints);
    t.Field("m_GroundParent", &FarmAreaController::m_GroundParent);
    t.Field("m_UnlockArea", &FarmAreaController::m_UnlockArea);
    t.Field("m_AnimOutline", &FarmAreaController::m_AnimOutline);
    t.Field("m_PF_FarmUnlockInfo", &FarmAreaController::m_PF_FarmUnlockInfo);
    t.Field("m_UnlockInfoOffset", &FarmAreaController::m_UnlockInfoOffset);
    t.Field("m_ShowCoinOnUnlock", &FarmAreaController::m_ShowCoinOnUnlock);
    // A plot with a price below nothing could never be bought.
    t.Field("m_UnlockPrice", &FarmAreaController::m_UnlockPrice).Range(0.0, 2e9);
    // Values below 1 are accepted here, but IE_Purchasing raises them to 1 before it divides.
    t.Field("m_CointExchangeRate", &FarmAreaController::m_CointExchangeRate).Range(0.0, 1000.0);
    t.Field("m_HapticeStrengthOnUnlockRate", &FarmAreaController::m_HapticeStrengthOnUnlockRate);
    t.Field("m_HarvestableObjectRegrowTime", &FarmAreaController::m_HarvestableObjectRegrowTime)
        .Range(0.0, 1e9);
    t.Field("m_UnlockPriceMultiplier", &FarmAreaController::m_UnlockPriceMultiplier);
    // Starts at 1 because the farm level is divided by it, both for the crop template and for the
    // regrow time.
    t.Field("m_FarmVusualChangeLvlRequirement", &FarmAreaController::m_FarmVusualChangeLvlRequirement)
        .Range(1, 1000000);
    t.Field("m_ResourceAmountMultiplier", &FarmAreaController::m_ResourceAmountMultiplier);
    t.Field("m_ResourceTimerMultiplier", &FarmAreaController::m_ResourceTimerMultiplier);
    t.Field("m_DelayBetweenGroundAndHarvestGrow", &FarmAreaController::m_DelayBetweenGroundAndHarvestGrow)
        .Range(0.0, 3600.0);
    t.Field("m_IdExtensionsForSave", &FarmAreaController::m_IdExtensionsForSave);
    t.Field("m_IsUnlocked", &FarmAreaController::m_IsUnlocked);
    t.Field("m_SpawnedFarms", &FarmAreaController::m_SpawnedFarms);
    t.Field("m_VFXPlotMown", &FarmAreaController::m_VFXPlotMown);
    t.Field("m_VFXPlotMownLifetime", &FarmAreaController::m_VFXPlotMownLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXPlotMownOffset", &FarmAreaController::m_VFXPlotMownOffset);
    t.Field("m_CropsLeftCounter", &FarmAreaController::m_CropsLeftCounter);
    t.Field("m_TimerImg", &FarmAreaController::m_TimerImg);
    t.Field("m_CanPurchase", &FarmAreaController::m_CanPurchase);
    t.Field("m_FarmUnlockUI", &FarmAreaController::m_FarmUnlockUI);
    t.Field("m_CurrentUnlockPrice", &FarmAreaController::m_CurrentUnlockPrice);
    t.Field("m_CointPerUnlockRate", &FarmAreaController::m_CointPerUnlockRate);
    // The method CheckForTimer schedules through Invoke, registered here under its name.
    t.Method("ResetCrops", &FarmAreaController::ResetCrops);
}
