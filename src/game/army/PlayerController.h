#pragma once

#include "game/army/CharController.h"
#include "game/core/Player.h"
#include "game/core/VibrationStrength.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <string_view>
#include <vector>

// The army: the characters in file order behind the leader (index 0). Rebuilt from the save record when
// the scene starts; keeps the maximum size in step with the size and merge levels, shows the carried bags
// and hands them in, and moves the whole file every physics step.
class PlayerController : public tw::Component {
public:
    inline static tw::Ref<PlayerController> instance;
    // Keys A and D add and damage characters, only in a run started with --dev. Set by the session before
    // it boots; not part of the game's state, so a new launch keeps it.
    inline static bool bDeveloperKeys = false;
    static constexpr std::string_view RESOURCES_BAG_COUNT_SAVE_KEY = "ResourcesBagCount";

    tw::Template<CharController> m_PlayerTemplate;
    tw::Ref<tw::GameObject> m_SpawnPoint; // where the first character stands behind
    int m_CurrentPlayerSkin = 0;
    // Spacing of a new character behind the last one, and the base follow distance.
    float m_MinDistanceBetweenCharacters = 0.25f;
    bool m_KeepLastCharAlive = false;
    VibrationStrength m_CharacterDeathHaptic = VibrationStrength::VeryLow;
    int m_StartingSnakeSize = 5;
    int m_StartingCoins = 0;
    int m_StartingResources = 0;
    int m_MaxSnakeSizeTillMerge = 30;
    int m_SnakeSizeIncreasePerLvl = 0;
    int m_MultiplierPerMergelvl = 2;
    int m_MaxSnakeSize = 0;
    int m_ResourceBagCount = 0;
    std::vector<tw::Ref<CharController>> m_SpawnedCharacters;

    CharController* GetFirstCharacter() const;
    CharController* GetLastPlayer() const;
    int SnakeSize() const { return static_cast<int>(m_SpawnedCharacters.size()); }
    // Negative while the army is larger than its maximum.
    int SnakeRefillSize() const { return m_MaxSnakeSize - SnakeSize(); }
    int GetMergeAmount() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Does not trim the army; only AdjustSnakeSizeByMax does.
    void UpdateSize();
    // The maximum army size at the levels of this record.
    int MaxSizeFor(const Player& record) const;
    void InitPlayer();
    void AddBodyPart(int _Amount, bool _Save);
    void AddBodyPart(bool _Save);
    // An army left empty ends the phase with a loss, also outside a battle.
    void RemoveBodyPart(CharController* _PartToRemove);
    void RemoveBodyPart();
    void AdjustSnakeSizeByMax();
    bool KeepLastCharacterAlive() const;
    void UpdateHealth();
    void UpdateHats();
    // One more bag on the first character without one; nothing when every character carries one.
    void EnableBagOnSnake(bool _Save);
    void EnableBagOnSnake(int _Count, bool _Save);
    // Takes the first shown bag off; the character that carried it, or none.
    CharController* DisableBagOnSnake(bool _Save);
    void DisableBagOnSnake(int _Count, bool _Save);
    // Hands the carried material in at the coin exchange.
    void DropBags();
    void CreateFlyingBag(tw::GameObject* _Destination);
    void UpdateIndicator();
    void ShowHandheldWeapons();
    void StartDancing();
    void MovePlayers();
    // A leader this far below the spawn point has fallen off the world.
    static constexpr float FALL_RESET_DEPTH = 3.0f;
    // Puts a fallen leader back at the spawn point with its file lined up behind it, and the camera with it.
    void ReturnFallenLeader();

    static void Reflect(tw::TypeBuilder<PlayerController>& t);

private:
    void StoreBagCount();
};
