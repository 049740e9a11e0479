#include "game/battle/EnemyProps.h"

#include <algorithm>
#include <string>

void EnemyProps::Validate(const EnemyProps& props) {
    // A maximum below the minimum is lifted to it when a battle starts, so the range reaches up to the
    // larger of the two, and it never matches when that is below 0: battle numbers start at 0.
    if (std::max(props.m_MinLevel, props.m_MaxLevel) < 0) {
        throw tw::ValueError("the level range " + std::to_string(props.m_MinLevel) + ".." +
                             std::to_string(props.m_MaxLevel) +
                             " never matches a battle (battle numbers start at 0)");
    }
}

void EnemyProps::Reflect(tw::RecordBuilder<EnemyProps>& r) {
    r.Field("m_PF_Enemy", &EnemyProps::m_PF_Enemy);
    r.Field("m_MinLevel", &EnemyProps::m_MinLevel);
    r.Field("m_MaxLevel", &EnemyProps::m_MaxLevel);
}
