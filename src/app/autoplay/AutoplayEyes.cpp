/*
 * Turns the live scene into the plain values that a policy and the driver work with. ReadPanels
 * reads the rows of the open upgrade panels and keeps their prices in m_Prices and m_Known, while
 * Look rebuilds a View from the game's objects and adds what that memory holds. A price therefore
 * reaches a View only after ReadPanels has run while its panel was open. The helpers at the top
 * find zones and decide whether they count as shown, and zone positions are flattened to the
 * ground plane.
 */
#include "app/autoplay/AutoplayEyes.h"

#include "game/army/PlayerController.h"
#include "game/battle/GateController.h"
#include "game/battle/WaveController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/CoinExchangeController.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "game/upgrades/MainBaseUpgrade.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiComponents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/geometric.hpp>

namespace tw::autoplay {
namespace {

struct RowName {
    const char* row;
    const char* offer;
};
// The panels' rows and the upgrades they sell.
constexpr RowName ROWS[] = {{"SizeRow", "army-size"},   {"DamageRow", "damage"},
                            {"MergeRow", "merge"},      {"RefillRow", "refill"},
                            {"LevelRow", "farm-level"}, {"ProductionRow", "production"},
                            {"CapacityRow", "capacity"}};

// The match is exact. Null marks a child that sells nothing, which ReadPanels uses to skip the
// panel's other children.
const char* OfferOfRow(const std::string& row) {
    for (const RowName& r : ROWS) {
        if (row == r.row) {
            return r.offer;
        }
    }
    return nullptr;
}

// The whole text must be one number: "250" gives 250, while "", "250 " and "12k" fail. With "12k"
// the 12 has already been written to value, so use value only when the result is true.
bool ReadInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A zone counts as shown when its object is active and its trigger, if it has one, is in the world.
bool ZoneShown(const GameObject* zone) {
    if (zone == nullptr || !zone->ActiveInHierarchy()) {
        return false;
    }
    const Collider* collider = zone->GetComponent<Collider>();
    return collider == nullptr || collider->IsInWorld();
}

// Looks at direct children only and returns the first match. Activity is not checked here, so
// callers pass the result to ZoneShown.
GameObject* Child(const GameObject& parent, const char* name) {
    for (Transform* child : parent.GetTransform().Children()) {
        if (child->GetGameObject().Name() == name) {
            return &child->GetGameObject();
        }
    }
    return nullptr;
}

// Finds the zone object whether or not it is shown; StationZone makes that test. Null means the
// station's controller or its zone was not found.
GameObject* StationZoneObject(Engine& engine, Station station) {
    const Scene& scene = engine.GetScene();
    switch (station) {
    case Station::Barracks:
        if (const ArmyBarracksController* barracks = ArmyBarracksController::m_Instance.Get()) {
            return barracks->m_Info.Get();
        }
        return nullptr;
    case Station::FarmUpgrade:
        if (const FarmLvlUpgrade* farm = scene.FindObjectOfType<FarmLvlUpgrade>(true)) {
            return Child(farm->GetGameObject(), "Zone");
        }
        return nullptr;
    case Station::MainBaseUpgrade:
        if (const MainBaseUpgrade* base = scene.FindObjectOfType<MainBaseUpgrade>(true)) {
            return Child(base->GetGameObject(), "Zone");
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

// Height is dropped so that distances to the zone are measured along the ground: a centre at (3,
// 1.5, 8) becomes (3, 0, 8). A collider that is out of the world is passed over in favour of the
// object's own position.
glm::vec3 ZoneCentre(const GameObject& object) {
    if (const Collider* collider = object.GetComponent<Collider>();
        collider != nullptr && collider->IsInWorld()) {
        const glm::vec3 c = collider->WorldCenter();
        return {c.x, 0.0f, c.z};
    }
    const glm::vec3 p = object.GetTransform().Position();
    return {p.x, 0.0f, p.z};
}

// On false, position is left as the caller set it.
bool AutoplayEyes::StationZone(Engine& engine, Station station, glm::vec3& position) {
    const GameObject* zone = StationZoneObject(engine, station);
    if (!ZoneShown(zone)) {
        return false;
    }
    position = ZoneCentre(*zone);
    return true;
}

// Buttons come back grouped by panel, barracks first, then farm, then main base. A closed panel
// adds no buttons and leaves its remembered prices alone.
std::vector<ShownButton> AutoplayEyes::ReadPanels(Engine& engine) {
    std::vector<ShownButton> shown;
    auto readStation = [&](GameObject* panel, Station station) {
        if (panel == nullptr || !panel->ActiveInHierarchy()) {
            return;
        }
        // Set as soon as the panel is seen open, even if none of its rows can be read, and not
        // cleared again in this class's code.
        m_Known[static_cast<int>(station)] = true;
        const std::string panelPath = panel->Path();
        // shown gathers the rows of all panels, so this marks where the current panel's begin. If
        // an earlier panel gave three buttons, this one starts at index 3 and the clean-up below
        // compares against those from there on.
        const std::size_t firstShown = shown.size();
        for (Transform* rowTransform : panel->GetTransform().Children()) {
            GameObject& row = rowTransform->GetGameObject();
            const char* name = OfferOfRow(row.Name());
            if (name == nullptr || !row.ActiveInHierarchy()) {
                continue;
            }
            const UIButton* button = row.GetComponentInChildren<UIButton>();
            const Btn_Upgrade* upgrade = row.GetComponentInChildren<Btn_Upgrade>();
            const UIText* price = upgrade != nullptr ? upgrade->m_TxtPrice.Get() : nullptr;
            int value = 0;
            // A row whose price is not a plain number is skipped like a hidden one. As it never
            // enters shown, the clean-up below also forgets the price last read for it on this
            // panel.
            if (button == nullptr || price == nullptr || !ReadInt(price->m_Text, value)) {
                continue;
            }
            ShownButton b;
            b.offer = Offer{name, station, value};
            b.path = button->GetGameObject().Path();
            // upgrade cannot be null here, because price would then be null too and the row would
            // have been skipped.
            const GameObject* grey = upgrade->m_GreyPanel.Get();
            b.grey = grey != nullptr && grey->ActiveInHierarchy();
            shown.push_back(b);
            bool remembered = false;
            // Replacing the entry in place keeps one price per offer name and keeps the order in
            // which offers were first seen, which is the order Look lists them in.
            for (Remembered& r : m_Prices) {
                if (r.offer.name == b.offer.name) {
                    r = {b.offer, panelPath};
                    remembered = true;
                }
            }
            if (!remembered) {
                m_Prices.push_back({b.offer, panelPath});
            }
        }
        // A row this panel showed before and hides now (the merge below its army size, an upgrade at its
        // last level) is not for sale any more.
        std::erase_if(m_Prices, [&](const Remembered& r) {
            // Compares the panel's path and not the station, because the barracks has two panels:
            // reading one must not wipe the prices remembered from the other.
            return r.panel == panelPath &&
                   std::none_of(shown.begin() + static_cast<std::ptrdiff_t>(firstShown), shown.end(),
                                [&](const ShownButton& b) { return b.offer.name == r.offer.name; });
        });
    };
    if (const ArmyBarracksController* barracks = ArmyBarracksController::m_Instance.Get()) {
        readStation(barracks->m_UpgradesPanel.Get(), Station::Barracks);
        readStation(barracks->m_RefillSnakeObj.Get(), Station::Barracks);
    }
    const Scene& scene = engine.GetScene();
    if (const FarmLvlUpgrade* farm = scene.FindObjectOfType<FarmLvlUpgrade>(true)) {
        readStation(farm->m_UpgradesPanel.Get(), Station::FarmUpgrade);
    }
    if (const MainBaseUpgrade* base = scene.FindObjectOfType<MainBaseUpgrade>(true)) {
        readStation(base->m_UpgradesPanel.Get(), Station::MainBaseUpgrade);
    }
    return shown;
}

// The View starts from its defaults, so whatever is absent from the scene keeps its default and
// nothing carries over from the last look except the remembered prices. battlesWon and battlesLost
// are not filled in here and stay 0.
void AutoplayEyes::Look(Engine& engine, double time, View& view) {
    view = View{};
    view.time = time;
    view.scene = &engine.GetScene();
    if (const GameManager* manager = GameManager::instance.Get()) {
        view.state = manager->m_CurrentGameState;
    }
    if (PlayerData::m_Player) {
        view.coins = PlayerData::m_Player->m_CoinCount;
        view.material = PlayerData::m_Player->m_ResourcesCount;
        view.farmLevel = PlayerData::m_Player->m_FarmLvl;
    }
    if (const PlayerController* army = PlayerController::instance.Get()) {
        view.armySize = army->SnakeSize();
        view.armyMax = army->m_MaxSnakeSize;
        if (const CharController* leader = army->GetFirstCharacter()) {
            view.leader = leader->GetTransform().Position();
        }
    }
    if (const WaveController* waves = WaveController::m_Instance.Get()) {
        // The id counts from 0 and the View from 1, so id 0 is battle 1.
        view.battle = waves->GetCurrentBattleId() + 1;
    }
    if (const GameManager* manager = GameManager::instance.Get()) {
        for (const Ref<FarmAreaController>& ref : manager->m_FarmAreaController) {
            const FarmAreaController* plot = ref.Get();
            if (plot == nullptr) {
                continue;
            }
            const GameObject* zone = plot->m_UnlockArea.Get();
            // The first plot that qualifies wins and its price is taken with it. This comes before
            // the ownership test, whose continue would skip a plot that is still locked.
            if (plot->m_CanPurchase && ZoneShown(zone) && !view.plotForSale.shown) {
                view.plotForSale = {true, ZoneCentre(*zone)};
                view.plotPrice = plot->m_CurrentUnlockPrice;
            }
            if (!plot->m_IsUnlocked || !plot->GetGameObject().ActiveInHierarchy()) {
                continue;
            }
            PlotView owned;
            owned.number = plot->m_IdExtensionsForSave;
            owned.centre = plot->GetTransform().Position();
            for (const Ref<FarmController>& cropRef : plot->m_SpawnedFarms) {
                const FarmController* crop = cropRef.Get();
                // Crops that are gone, inactive or not harvestable are left out. A plot with none
                // left is still listed, with an empty ripe list.
                if (crop != nullptr && crop->m_IsHarvestable && crop->GetGameObject().ActiveInHierarchy()) {
                    owned.ripe.push_back(crop->GetTransform().Position());
                }
            }
            view.ownedPlots.push_back(std::move(owned));
        }
    }
    if (const CoinExchangeController* exchange = CoinExchangeController::instance.Get()) {
        const GameObject* zone = Child(exchange->GetGameObject(), "Zone");
        if (exchange->GetGameObject().ActiveInHierarchy() && ZoneShown(zone)) {
            view.exchange = {true, ZoneCentre(*zone)};
        }
        // Read even when the zone is hidden, so a payout under way still shows as busy.
        view.exchangeBusy = exchange->m_IsConverting;
    }
    if (const MainBaseController* base = MainBaseController::instance.Get()) {
        const WoodPickupObject* produce = base->m_CurrentWoodPickup.Get();
        if (produce != nullptr && produce->GetGameObject().ActiveInHierarchy() && produce->m_CanBePickedUp) {
            const glm::vec3 p = produce->GetTransform().Position();
            view.produce = {true, glm::vec3(p.x, 0.0f, p.z)};
            // Rounds to the nearest whole number, halves upwards for positive amounts: 36.5 shows
            // as 37.
            view.produceAmount = static_cast<int>(std::lround(produce->GetCurrentWoodAmount()));
        }
        view.produceCapacity = base->GetMaxCapacityCurrent();
    }
    if (const GateController* gate = GateController::m_Instance.Get()) {
        const Collider* trigger = gate->m_Trigger.Get();
        // Its marking is hidden while the gate stands open; the trigger itself is off only while hidden.
        if (trigger != nullptr && trigger->IsInWorld()) {
            const glm::vec3 c = trigger->WorldCenter();
            view.gate = {true, glm::vec3(c.x, 0.0f, c.z)};
        }
    }
    if (const GameObject* marker = m_Paths.Find(engine.GetScene(), "/Tutorial/Marker");
        marker != nullptr && marker->ActiveInHierarchy()) {
        const glm::vec3 p = marker->GetTransform().Position();
        view.marker = {true, glm::vec3(p.x, 0.0f, p.z)};
    }
    for (int s = 0; s < STATION_COUNT; ++s) {
        glm::vec3 p(0.0f);
        if (StationZone(engine, static_cast<Station>(s), p)) {
            view.stations[s] = {true, p};
        }
        // Copied for hidden stations as well: it tells whether the panel was ever read, not
        // whether it can be reached now.
        view.pricesKnown[s] = m_Known[s];
    }
    // Has to follow the station loop, since StationPlace reads what that loop filled in. Offers of
    // a hidden station are held back but stay in m_Prices, so they return with the zone.
    for (const Remembered& r : m_Prices) {
        if (view.StationPlace(r.offer.station).shown) {
            view.offers.push_back(r.offer);
        }
    }
}

} // namespace tw::autoplay
