#pragma once

#include "platform/core/Reflection.h"

// One kind of enemy (or of enemy group) that battles may spawn, and the battle numbers it takes part in.
struct EnemyProps {
    // An enemy, or for a group a parent whose direct children are enemies.
    tw::Template<> m_PF_Enemy;
    // The first battle number (from 0) the kind may appear in.
    int m_MinLevel = 0;
    // The last one; 0, or anything from the last authored battle's number on, means no upper limit.
    // Rewritten in place when a battle starts: the scene is loaded afresh before the next one.
    int m_MaxLevel = 0;

    // A range whose every number is below 0 can never match a battle: it is a scene data error.
    static void Validate(const EnemyProps& props);
    static void Reflect(tw::RecordBuilder<EnemyProps>& r);
};
