/*
 * Ties each stored name to its member through one table, which Reflect walks to register the
 * fields.
 */
#include "game/core/Player.h"

#include <string>

// PlayerData::FromJson looks values up by these names: after a rename, a value stored under the
// old name is ignored and the member reads as 0.
const std::array<Player::FieldEntry, 11> Player::FIELDS = {{
    {"m_SnakeCount", &Player::m_SnakeCount},
    {"m_CoinCount", &Player::m_CoinCount},
    {"m_ResourcesCount", &Player::m_ResourcesCount},
    {"m_MainBaseUpgradeLvl", &Player::m_MainBaseUpgradeLvl},
    {"m_MainBaseCapacityLvl", &Player::m_MainBaseCapacityLvl},
    {"m_SnakeSizeLvl", &Player::m_SnakeSizeLvl},
    {"m_SnakeStrengthLvl", &Player::m_SnakeStrengthLvl},
    {"m_MergeLvl", &Player::m_MergeLvl},
    {"m_FarmSize", &Player::m_FarmSize},
    {"m_FarmLvl", &Player::m_FarmLvl},
    {"m_TempResources", &Player::m_TempResources},
}};

void Player::Reflect(tw::RecordBuilder<Player>& r) {
    for (const FieldEntry& field : FIELDS) {
        r.Field(std::string(field.name), field.member);
    }
}
